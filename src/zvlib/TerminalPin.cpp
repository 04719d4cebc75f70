#include "zvlib/TerminalPin.h"

#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace zv {
namespace {

constexpr std::array<int, 5> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// What the signal handler needs, in plain statics: a handler may touch
// nothing else. One prompt runs at a time.
int g_fd = -1;
termios g_saved{};
struct sigaction g_previous[NSIG];
volatile sig_atomic_t g_caught = 0;

void restoreTerminal(int sig) {
    const int savedErrno = errno;
    ::tcsetattr(g_fd, TCSANOW, &g_saved);
    // The signal goes on to what was there before (the default action ends
    // or stops the program); it is blocked while this handler runs, so it
    // arrives as soon as the handler returns.
    ::sigaction(sig, &g_previous[sig], nullptr);
    ::raise(sig);
    g_caught = sig;
    errno = savedErrno;
}

// Echo off for its lifetime, with the handlers above in place.
class EchoOff {
public:
    explicit EchoOff(int fd) {
        if (::tcgetattr(fd, &g_saved) != 0) throw std::runtime_error("the terminal's settings cannot be read");
        g_fd = fd;
        g_caught = 0;
        struct sigaction action {};
        action.sa_handler = restoreTerminal;
        sigemptyset(&action.sa_mask);
        for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
        // No SA_RESTART: the read must come back to notice the signal.
        for (int sig : kSignals) ::sigaction(sig, &action, &g_previous[sig]);
        termios quiet = g_saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
        quiet.c_lflag |= ICANON;
        if (::tcsetattr(fd, TCSAFLUSH, &quiet) != 0) {
            restore();
            throw std::runtime_error("echo cannot be turned off on the terminal");
        }
    }
    ~EchoOff() { restore(); }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    void restore() {
        ::tcsetattr(g_fd, TCSANOW, &g_saved);
        // Handlers that already gave their signal back are restored to the
        // same action again: harmless.
        for (int sig : kSignals) ::sigaction(sig, &g_previous[sig], nullptr);
        g_fd = -1;
    }
};

enum class LineEnd { Newline, EndOfInput, Interrupted };

// One line into `line`, at most kMaxLength bytes kept.
LineEnd readLine(int fd, std::string& line) {
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1) {
            if (c == '\n' || c == '\r') return LineEnd::Newline;
            if (line.size() < TerminalPin::kMaxLength) line.push_back(c);
            continue;
        }
        if (n == 0) return LineEnd::EndOfInput;
        if (errno == EINTR) {
            if (g_caught != 0) return LineEnd::Interrupted;
            continue;
        }
        return LineEnd::EndOfInput;
    }
}

}  // namespace

bool TerminalPin::available(int fd) { return ::isatty(fd) == 1; }

std::optional<std::string> TerminalPin::read(int fd, std::ostream& prompt, const std::string& question) {
    std::string line;
    line.reserve(kMaxLength);  // never reallocated, so no copy of the PIN is left behind
    for (;;) {
        LineEnd end = LineEnd::EndOfInput;
        int caught = 0;
        {
            EchoOff quiet(fd);
            // Asked only now: turning echo off drops what was typed before,
            // so an answer typed right after the question is neither shown
            // nor lost.
            prompt << question << std::flush;
            end = readLine(fd, line);
            caught = g_caught;
        }
        // The user's Enter was not echoed either.
        prompt << "\n" << std::flush;
        if (end == LineEnd::Newline) return line;
        ::explicit_bzero(line.data(), line.size());
        line.clear();
        // Stopped and continued: ask again.
        if (end == LineEnd::Interrupted && caught == SIGTSTP) continue;
        return std::nullopt;
    }
}

}  // namespace zv
