#pragma once

#include <sys/types.h>

#include <optional>

#include "zvlib/UniqueFd.h"

namespace zv::broker {

// The host process the broker lives for, watched through a pidfd (which,
// unlike a process id, cannot come to mean another process).
class HostProcess {
public:
    // nullopt when there is no such process (or the id is not a valid one).
    static std::optional<HostProcess> open(pid_t processId);

    pid_t id() const { return id_; }

    // Waits without time limit until the process has ended: true then, false
    // when the wait itself failed.
    bool waitForExit() const;

    enum class Wait { HostEnded, Interrupted, Failed };
    // The same, ending early (Interrupted) when `otherFd` becomes readable.
    Wait waitForExitOr(int otherFd) const;

private:
    HostProcess(pid_t id, Zarvena::UniqueFd fd) : id_(id), fd_(std::move(fd)) {}

    pid_t id_;
    Zarvena::UniqueFd fd_;
};

}  // namespace zv::broker
