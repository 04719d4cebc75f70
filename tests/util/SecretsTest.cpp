// The PIN's road into the console program: out of the environment block
// without a trace, typed on a terminal without echo (the terminal restored
// even when a signal ends the program), and the signer's certificate
// checked for its validity period before anything is signed.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "CertificateEncodings.h"
#include "batch/BatchError.h"
#include "pki/certificates/Certificate.h"
#include "util/EnvironmentSecret.h"
#include "util/SignerChecks.h"
#include "zvlib/TerminalPin.h"
#include "zvlib/WinError.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Runs `fn` in a forked child; its exit status (128 + signal when killed),
// or -1 when it had to be killed after 10 s.
int inChild(const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(fn());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// --- the environment --------------------------------------------------------

// The block a process starts with, laid out as the kernel lays it out: what
// /proc/PID/environ shows is these bytes.
TEST(EnvironmentSecret, OverwritesTheEntryWhereItLiesAndUnsetsIt) {
    EXPECT_EQ(inChild([] {
                  char block[] = "A=1\0ZVPDF_PIN=4711\0ZVPDF_PINX=keep\0ZVPDF_PIN=second\0B=2";
                  char* entries[] = {block, block + 4, block + 19, block + 35, block + 52, nullptr};
                  environ = entries;
                  std::string pin;
                  if (!zv::util::takeEnvironmentSecret("ZVPDF_PIN", pin) || pin != "4711") return 1;
                  if (std::getenv("ZVPDF_PIN") != nullptr) return 2;
                  if (std::string(std::getenv("ZVPDF_PINX")) != "keep" || std::string(std::getenv("A")) != "1" ||
                      std::string(std::getenv("B")) != "2")
                      return 3;
                  const std::string bytes(block, sizeof block);
                  if (bytes.find("4711") != std::string::npos || bytes.find("second") != std::string::npos) return 4;
                  if (bytes.find("ZVPDF_PIN=") != std::string::npos) return 5;
                  if (zv::util::takeEnvironmentSecret("ZVPDF_PIN", pin)) return 6;
                  return 0;
              }),
              0);
}

// --- the terminal -----------------------------------------------------------

class TerminalPinTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
    void TearDown() override {
        ::close(master_);
        ::close(slave_);
    }
    tcflag_t localFlags() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t.c_lflag;
    }
    // What the terminal showed (its echo), as far as it came within 200 ms.
    std::string shown() const {
        std::string text;
        char buffer[256];
        const auto deadline = std::chrono::steady_clock::now() + 200ms;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }
    void type(const std::string& text) const {
        ASSERT_EQ(::write(master_, text.data(), text.size()), ssize_t(text.size()));
    }

    int master_ = -1;
    int slave_ = -1;
};

TEST_F(TerminalPinTest, ReadsALineWithoutEchoAndRestoresTheTerminal) {
    ASSERT_TRUE(zv::TerminalPin::available(slave_));
    const tcflag_t before = localFlags();
    ASSERT_NE(before & ECHO, 0u);
    std::ostringstream prompt;
    std::thread typist([&] {
        // Typed once echo is off: the prompt's own flush comes first.
        while ((localFlags() & ECHO) != 0) std::this_thread::sleep_for(1ms);
        type("12 34\n");
    });
    const auto pin = zv::TerminalPin::read(slave_, prompt, "PIN: ");
    typist.join();
    ASSERT_TRUE(pin);
    EXPECT_EQ(*pin, "12 34");
    EXPECT_EQ(prompt.str(), "PIN: \n");
    EXPECT_EQ(localFlags(), before);
    EXPECT_EQ(shown().find("12 34"), std::string::npos) << "the PIN was echoed";
}

TEST_F(TerminalPinTest, EndOfInputIsNoPin) {
    std::ostringstream prompt;
    std::thread typist([&] {
        while ((localFlags() & ECHO) != 0) std::this_thread::sleep_for(1ms);
        type("\x04");  // Ctrl-D on an empty line
    });
    EXPECT_FALSE(zv::TerminalPin::read(slave_, prompt, "PIN: "));
    typist.join();
    EXPECT_NE(localFlags() & ECHO, 0u);
}

// A signal that ends the program while it waits for the PIN: the terminal
// gets its echo back, and the program still ends by that signal.
TEST_F(TerminalPinTest, SignalsEndingThePromptRestoreTheTerminal) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::ostringstream prompt;
            zv::TerminalPin::read(slave_, prompt, "PIN: ");
            ::_exit(0);
        }
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while ((localFlags() & ECHO) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(localFlags() & ECHO, 0u) << "the prompt did not turn echo off";
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_NE(localFlags() & ECHO, 0u) << "echo stayed off";
    }
}

// --- the certificate's validity period ----------------------------------------

TEST(SignerValidity, RefusesACertificateOutsideItsPeriodNamingIt) {
    const std::string der = utiltest::selfSignedCertificate(0, 86400);
    const auto certificate = zv::pki::Certificate::decode(std::vector<std::uint8_t>(der.begin(), der.end()));
    const std::time_t now = std::time(nullptr);
    struct Case {
        std::time_t at;
        const char* text;  // nullptr: accepted
    };
    for (const Case& c :
         {Case{now + 3600, nullptr}, Case{now + 2 * 86400, "истек"}, Case{now - 3600, "еще не начался"}}) {
        std::ostringstream err;
        std::uint32_t code = 0;
        try {
            zv::util::requireValidNow(certificate, c.at, err);
        } catch (const zv::batch::BatchError& e) {
            code = e.code();
        }
        if (c.text == nullptr) {
            EXPECT_EQ(code, 0u);
            EXPECT_EQ(err.str(), "");
            continue;
        }
        EXPECT_EQ(code, Zarvena::win::CERT_E_EXPIRED);
        EXPECT_NE(err.str().find(c.text), std::string::npos) << err.str();
        char from[32], to[32];
        const std::time_t f = certificate.notBefore().unixSeconds(), t = certificate.notAfter().unixSeconds();
        std::tm fc{}, tc{};
        std::strftime(from, sizeof from, "%d.%m.%Y %H:%M:%S", ::gmtime_r(&f, &fc));
        std::strftime(to, sizeof to, "%d.%m.%Y %H:%M:%S", ::gmtime_r(&t, &tc));
        EXPECT_NE(err.str().find(std::string("с ") + from + " UTC по " + to + " UTC"), std::string::npos) << err.str();
    }
}

}  // namespace
