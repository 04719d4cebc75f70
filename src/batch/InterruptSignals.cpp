/*
 * Turns SIGINT and SIGTERM into a signal number that the batch polls, and ignores SIGPIPE, while
 * one InterruptSignals object lives.
 */
#include "batch/InterruptSignals.h"

#include <atomic>
#include <stdexcept>

namespace zv::batch {
namespace {

// volatile sig_atomic_t is the type a handler may write. It holds the last signal number caught.
volatile std::sig_atomic_t caught = 0;
std::atomic<bool> installed{false};

extern "C" void onStopSignal(int number) { caught = number; }

}  // namespace

InterruptSignals::InterruptSignals() {
    // exchange tests and sets the flag in one step.
    if (installed.exchange(true)) throw std::logic_error("interruption handling is installed already");
    // Clears a signal caught under an earlier object.
    caught = 0;
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    // Restarted calls: the document in hand goes on (network waits
    // included); one-shot, so a second Ctrl-C ends the process.
    stop.sa_flags = SA_RESTART | SA_RESETHAND;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &stop, &oldInt_);
    ::sigaction(SIGTERM, &stop, &oldTerm_);
    ::sigaction(SIGPIPE, &ignore, &oldPipe_);
}

InterruptSignals::~InterruptSignals() {
    ::sigaction(SIGPIPE, &oldPipe_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigaction(SIGINT, &oldInt_, nullptr);
    // Cleared only after the old dispositions are back, so a new object can then be made.
    installed = false;
}

bool InterruptSignals::requested() const { return caught != 0; }

int InterruptSignals::signalNumber() const { return static_cast<int>(caught); }

}  // namespace zv::batch
