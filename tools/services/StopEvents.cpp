/*
 * Sets up the stop descriptors that main hands to the server loop. SIGTERM and SIGINT are blocked
 * and routed to a non-blocking signalfd, and a pidfd is opened for the watched process when a
 * positive pid is given. fds returns the signalfd first, followed by the pidfd when one exists.
 */
#include "services/StopEvents.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace zv::testsvc {

StopEvents::StopEvents(pid_t watchPid) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // Blocking comes first so the signals' default action, ending the process, does not run; they
    // wait in the signalfd instead.
    if (const int rc = pthread_sigmask(SIG_BLOCK, &set, nullptr); rc != 0)
        throw std::system_error(rc, std::generic_category(), "pthread_sigmask");
    signals_.reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!signals_.valid()) throw std::system_error(errno, std::generic_category(), "signalfd");
    if (watchPid > 0) {
        // Through syscall(): glibc 2.36 declares pidfd_open without C linkage.
        process_.reset(static_cast<int>(::syscall(SYS_pidfd_open, watchPid, 0)));
        // pidfd_open fails for a process that does not exist, so a wrong --watch-pid stops startup
        // with that pid in the message.
        if (!process_.valid())
            throw std::system_error(errno, std::generic_category(), "watch pid " + std::to_string(watchPid));
    }
}

std::vector<int> StopEvents::fds() const {
    std::vector<int> out{signals_.get()};
    if (process_.valid()) out.push_back(process_.get());
    return out;
}

}  // namespace zv::testsvc
