#pragma once

// Running the real zvpdfbroker from tests: a private environment per test
// (runtime folder, store, hives) that started brokers inherit, the broker
// process itself, a stand-in host process, and the host's sandbox table.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ipc/client/SandboxTable.h"
#include "zvlib/TextCodec.h"

namespace brokertest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline fs::path binDir() {
    const char* dir = std::getenv("ZVPDF_TEST_BIN_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path();
}
inline fs::path brokerProgram() { return binDir() / "zvpdfbroker"; }

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder holding this test's runtime folder, store and hives, named
// in the environment. The broker finds the core of the build tree.
class Sandbox {
public:
    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "zvbroker-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        dir_ = pattern;
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        set("XDG_RUNTIME_DIR", dir_ / "run");
        set("ZVPDF_STORE", dir_ / "store");
        set("ZVPDF_MACHINE_STORE", dir_ / "machine-store");
        set("ZVPDF_USER_HIVE", dir_ / "user.db");
        set("ZVPDF_MACHINE_HIVE", dir_ / "machine.db");
        set("ZVPDF_INSTALL_DIR", binDir().parent_path() / "lib");
    }
    ~Sandbox() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    const fs::path& dir() const { return dir_; }

private:
    static void set(const char* name, const fs::path& value) { ::setenv(name, value.c_str(), 1); }
    fs::path dir_;
};

// A started program with its stderr in a file; killed at the end if still
// running.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const fs::path& errFile) : errFile_(errFile) {
        // Everything the child needs is ready before the fork: it only
        // redirects and executes.
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = ::open("/dev/null", O_RDONLY);
            if (err < 0 || in < 0) ::_exit(126);
            ::dup2(in, 0);
            ::dup2(err, 2);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (!status_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }

    // Exit code (128 + signal when killed); nullopt while still running
    // after `timeout`.
    std::optional<int> waitExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!status_) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(10ms);
        }
        return status_;
    }
    std::string stderrText() const { return readText(errFile_); }

private:
    pid_t pid_ = -1;
    fs::path errFile_;
    std::optional<int> status_;
};

inline std::vector<std::string> brokerArgs(const std::string& channel, const std::string& processText) {
    return {brokerProgram().string(), "--ipc=" + channel, "--proc=" + processText};
}

// A stand-in host: a process that runs `work` (its exit code, 0 by
// default), then lives until end() (or the end of the test).
class HostProcess {
public:
    explicit HostProcess(std::function<int()> work = {}) {
        int fds[2];
        // Close-on-exec: a broker started later must not hold the host open.
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[1]);
            const int code = work ? work() : 0;
            char byte;
            while (::read(fds[0], &byte, 1) > 0) {}
            ::_exit(code);
        }
        ::close(fds[0]);
        release_ = fds[1];
    }
    ~HostProcess() { end(); }
    pid_t pid() const { return pid_; }
    // The host process ends; its exit code.
    int end() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

// The host's sandbox table: starts the named broker program of the build
// tree for the given host process, with a fresh channel name.
class BrokerStarter final : public zv::ipc::SandboxTable {
public:
    BrokerStarter(pid_t host, fs::path errFile) : host_(host), errFile_(std::move(errFile)) {}

    bool canStartBroker() override { return true; }
    // Starts the broker once; a later call hands out the same one.
    pid_t startBroker(std::u16string_view fileName, std::span<char16_t, zv::ipc::kChannelNameUnits> channel) override {
        if (!broker_) {
            static int counter = 0;
            // A blank in the name: it must survive the command line.
            channel_ = "broker " + std::to_string(::getpid()) + "." + std::to_string(++counter);
            const fs::path program = binDir() / Zarvena::text::utf16ToUtf8(std::u16string(fileName));
            broker_.emplace(
                std::vector<std::string>{program.string(), "--ipc=" + channel_, "--proc=" + std::to_string(host_)},
                errFile_);
        }
        const std::u16string wide = Zarvena::text::utf8ToUtf16(channel_);
        std::copy(wide.begin(), wide.end(), channel.begin());
        channel[wide.size()] = u'\0';
        return broker_->pid();
    }

    ChildProcess& broker() { return *broker_; }
    const std::string& channel() const { return channel_; }

private:
    pid_t host_;
    fs::path errFile_;
    std::string channel_;
    std::optional<ChildProcess> broker_;
};

}  // namespace brokertest
