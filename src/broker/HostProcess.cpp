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

bool HostProcess::waitForExit() const {
    pollfd watch{fd_.get(), POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&watch, 1, -1);
        if (ready > 0) return (watch.revents & (POLLIN | POLLHUP)) != 0;
        if (ready < 0 && errno != EINTR) return false;
    }
}

}  // namespace zv::broker
