/*
 * Measures the kernel, user and wall time between start() and report(). start() stores the summed
 * CPU times of this process and its ended children plus a steady-clock instant, and report()
 * subtracts them from fresh readings and prints one line, so start() must come first or the line
 * shows totals since process start.
 */
#include "util/ProcessTimes.h"

#include <sys/resource.h>

#include <cstdio>

namespace zv::util {
namespace {

// Whole seconds plus microseconds as a fraction: 2 s and 500000 µs give 2.5.
double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// This process's and its ended children's: a batch's second process has
// ended before the report.
void cpuTimes(double& kernel, double& user) {
    kernel = user = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        kernel += seconds(usage.ru_stime);
        user += seconds(usage.ru_utime);
    }
}

}  // namespace

void ProcessTimes::start() {
    cpuTimes(kernel_, user_);
    wall_ = std::chrono::steady_clock::now();
}

void ProcessTimes::report(std::ostream& err) const {
    double kernel = 0, user = 0;
    cpuTimes(kernel, user);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
    char line[128];
    std::snprintf(line, sizeof line, "Total:   SYS: %-6.3g USR: %-6.3g UTC: %-6.3g\n", kernel - kernel_, user - user_,
                  elapsed);
    err << line;
}

}  // namespace zv::util
