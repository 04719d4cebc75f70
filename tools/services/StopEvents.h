#pragma once

#include <sys/types.h>

#include <vector>

#include "zvlib/UniqueFd.h"

namespace zv::testsvc {

// Descriptors that become readable when the service must stop: SIGTERM or
// SIGINT (through a signalfd), and optionally the end of a watched process
// (through a pidfd), so a test run that dies without its cleanup step does
// not leave the service behind.
class StopEvents {
public:
    // Blocks SIGTERM and SIGINT in the calling thread: construct before any
    // other thread starts, so every thread inherits the mask.
    explicit StopEvents(pid_t watchPid);

    std::vector<int> fds() const;

private:
    Zarvena::UniqueFd signals_;
    Zarvena::UniqueFd process_;
};

}  // namespace zv::testsvc
