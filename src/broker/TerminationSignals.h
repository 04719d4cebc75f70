#pragma once

#include <optional>

#include "zvlib/UniqueFd.h"

namespace zv::broker {

// SIGTERM, SIGINT and SIGHUP, blocked in every thread of the process and
// read through a signalfd, so that the broker's main thread takes them in
// turn with the host's end and can remove its socket before it goes. Block
// them before any thread starts: threads inherit the mask.
class TerminationSignals {
public:
    // nullopt when the signals cannot be blocked or the signalfd not made.
    static std::optional<TerminationSignals> block();

    // Readable when one of the signals is pending.
    int fd() const { return fd_.get(); }
    // The pending signal, taken; 0 when none.
    int take() const;
    // Ends the process by `sig` with its default action, as if it had never
    // been blocked (the parent sees the signal in the wait status).
    [[noreturn]] static void endBy(int sig);

private:
    explicit TerminationSignals(Zarvena::UniqueFd fd) : fd_(std::move(fd)) {}
    Zarvena::UniqueFd fd_;
};

}  // namespace zv::broker
