/*
 * Reads a new PIN twice from the terminal on standard input with echo turned off, and wipes each
 * entry once it is no longer held. EchoOff saves the terminal's settings in file-level statics,
 * installs restoreAndResend for four interrupting signals and then turns echo off; its destructor
 * restores both. readLine takes its answer in a Secret, reading byte by byte until Enter, and
 * askNew compares the two answers.
 */
#include "pki/tools/TerminalPin.h"

#include <openssl/crypto.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace zv::pki {
namespace {

// Signals that, while echo is off, restore the terminal before their earlier action runs.
constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Bytes past 1024 are still read but dropped, so the reserved buffer never has to grow.
constexpr std::size_t kMaxLength = 1024;

// Plain statics: all a signal handler may touch.
termios g_saved{};
// Indexed by signal number; holds the actions EchoOff replaced so that both restore and the
// handler can put them back.
struct sigaction g_previous[NSIG];

// Restores the terminal, reinstates the earlier action and raises the signal again so that action
// takes effect; errno is kept because the interrupted read tests it.
void restoreAndResend(int sig) {
    const int savedErrno = errno;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    ::sigaction(sig, &g_previous[sig], nullptr);
    ::raise(sig);
    errno = savedErrno;
}

class EchoOff {
public:
    EchoOff() {
        if (::tcgetattr(STDIN_FILENO, &g_saved) != 0)
            throw std::runtime_error("the terminal's settings cannot be read");
        struct sigaction action {};
        action.sa_handler = restoreAndResend;
        sigemptyset(&action.sa_mask);
        // The handlers go in before echo goes off, so a signal arriving in between still finds the
        // saved settings to restore.
        for (int sig : kSignals) ::sigaction(sig, &action, &g_previous[sig]);
        termios quiet = g_saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
        // Canonical mode keeps line editing, and a line is delivered only once Enter is pressed.
        quiet.c_lflag |= ICANON;
        // TCSAFLUSH discards input still pending, so keys typed before the question are not taken
        // into the PIN.
        if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) {
            // Puts back the signal actions installed above, which a throw from the constructor
            // would otherwise leave in place.
            restore();
            throw std::runtime_error("echo cannot be turned off on the terminal");
        }
    }
    ~EchoOff() { restore(); }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    static void restore() {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
        for (int sig : kSignals) ::sigaction(sig, &g_previous[sig], nullptr);
    }
};

// The secret wiped whatever happens to it.
struct Secret {
    std::string text;
    Secret() { text.reserve(kMaxLength); }  // never reallocated: no stray copy
    ~Secret() { OPENSSL_cleanse(text.data(), text.size()); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

bool readLine(std::ostream& prompt, const char* question, Secret& line) {
    bool complete = false;
    {
        const EchoOff quiet;
        // Asked only now: turning echo off drops what was typed before, and
        // an answer typed after the question must neither echo nor be lost.
        prompt << question << std::flush;
        for (;;) {
            char c = 0;
            const ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n == 1 && (c == '\n' || c == '\r')) {
                complete = true;
                break;
            }
            if (n == 1) {
                if (line.text.size() < kMaxLength) line.text.push_back(c);
                continue;
            }
            // A signal whose earlier action returns leaves read failing with EINTR, and reading
            // resumes.
            if (n < 0 && errno == EINTR) continue;
            // End of input (n == 0) or any other error ends without a complete line, which askNew
            // turns into nullopt.
            break;
        }
    }
    prompt << "\n" << std::flush;  // the Enter was not echoed either
    return complete;
}

}  // namespace

bool TerminalPin::available() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> TerminalPin::askNew(std::ostream& prompt) {
    Secret first, second;
    if (!readLine(prompt, "New PIN for the key: ", first)) return std::nullopt;
    if (first.text.empty()) throw std::runtime_error("the PIN is empty");
    if (!readLine(prompt, "The same PIN again: ", second)) return std::nullopt;
    // A mismatch throws instead of asking again.
    if (first.text != second.text) throw std::runtime_error("the two PINs differ; nothing was written");
    return first.text;
}

}  // namespace zv::pki
