/*
 * Turns the three termination signals into reads from a nonblocking signalfd. When the broker is
 * done, it replays one of them with its default action.
 */
#include "broker/TerminationSignals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zv::broker {
namespace {

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

std::optional<TerminationSignals> TerminationSignals::block() {
    const sigset_t set = terminationSet();
    // Blocked signals stay pending instead of taking their action, which is what lets the signalfd
    // report them.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return std::nullopt;
    // Nonblocking, so take returns at once when nothing is pending instead of waiting.
    Zarvena::UniqueFd fd(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!fd) return std::nullopt;
    return TerminationSignals(std::move(fd));
}

int TerminationSignals::take() const {
    signalfd_siginfo info{};
    for (;;) {
        const ssize_t n = ::read(fd_.get(), &info, sizeof info);
        // A short read, or EAGAIN when nothing is pending, gives 0.
        if (n == static_cast<ssize_t>(sizeof info)) return static_cast<int>(info.ssi_signo);
        if (n < 0 && errno == EINTR) continue;
        return 0;
    }
}

// The signal is still blocked, so raise only marks it pending. Unblocking then delivers it with
// the default action just restored.
void TerminationSignals::endBy(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::raise(sig);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    // Not reached with the default action of these signals.
    std::_Exit(128 + sig);
}

}  // namespace zv::broker
