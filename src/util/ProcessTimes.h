#pragma once

#include <chrono>
#include <ostream>

namespace zv::util {

// The readings --time reports: the kernel and user time of the process and
// of its children that ended (a batch's second process), and the elapsed
// wall time since start().
class ProcessTimes {
public:
    void start();
    // "Total:   SYS: k      USR: u      UTC: e     \n" in seconds, 3
    // significant digits, each number left-aligned in 6 characters.
    void report(std::ostream& err) const;

private:
    double kernel_ = 0, user_ = 0;
    std::chrono::steady_clock::time_point wall_{};
};

}  // namespace zv::util
