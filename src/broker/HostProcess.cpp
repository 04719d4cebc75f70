/*
 * Waits on a pidfd, which polls readable once the process has ended, and can race it against a
 * second descriptor.
 */
#include "broker/HostProcess.h"

#include <poll.h>
#include "ipc/Pidfd.h"

#include <cerrno>

namespace zv::broker {

std::optional<HostProcess> HostProcess::open(pid_t processId) {
    if (processId <= 0) return std::nullopt;
    Zarvena::UniqueFd fd(ipc::pidfdOpen(processId));
    if (!fd) return std::nullopt;
    return HostProcess(processId, std::move(fd));
}

bool HostProcess::waitForExit() const { return waitForExitOr(-1) == Wait::HostEnded; }

HostProcess::Wait HostProcess::waitForExitOr(int otherFd) const {
    // poll skips an entry whose descriptor is negative.
    pollfd watch[2] = {{fd_.get(), POLLIN, 0}, {otherFd, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(watch, 2, -1);
        if (ready > 0) {
            // The host is checked first, so when both descriptors are ready the end of the host
            // wins. Readiness with neither flag set, such as an error bit, counts as failure.
            if ((watch[0].revents & (POLLIN | POLLHUP)) != 0) return Wait::HostEnded;
            if ((watch[1].revents & POLLIN) != 0) return Wait::Interrupted;
            return Wait::Failed;
        }
        // A signal interrupting poll restarts the wait, and with no timeout a zero result does not
        // end it either.
        if (ready < 0 && errno != EINTR) return Wait::Failed;
    }
}

}  // namespace zv::broker
