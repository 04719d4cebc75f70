#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Real second processes for the tests: the store's guarantees are about
// processes, not threads.
namespace testproc {

// The user a root test process drops to, so that file permissions apply.
inline constexpr uid_t kUnprivilegedId = 65534;

inline bool isRoot() { return geteuid() == 0; }

// A forked child running a function; wait() gives the function's result,
// or nullopt when the child died or could not drop its privileges.
class Child {
public:
    Child(pid_t pid, int resultFd) : pid_(pid), resultFd_(resultFd) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { (void)wait(); }

    // The same, but a child still running after `timeout` is killed and
    // gives nullopt: for code that must not block.
    std::optional<std::int64_t> waitAtMost(std::chrono::milliseconds timeout) {
        if (pid_ <= 0) return std::nullopt;
        pollfd ready{resultFd_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) {
            kill(pid_, SIGKILL);
            close(resultFd_);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return std::nullopt;
        }
        return wait();
    }

    std::optional<std::int64_t> wait() {
        if (pid_ <= 0) return std::nullopt;
        std::int64_t result = 0;
        const bool received = read(resultFd_, &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        close(resultFd_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
        return result;
    }

private:
    pid_t pid_;
    int resultFd_;
};

// Starts `fn` in a forked child. With `unprivileged`, a child of a root
// process first becomes kUnprivilegedId, so that file permissions apply.
inline std::unique_ptr<Child> startChild(const std::function<std::int64_t()>& fn, bool unprivileged = false) {
    int channel[2];
    if (pipe(channel) != 0) return std::make_unique<Child>(-1, -1);
    const pid_t pid = fork();
    if (pid < 0) {
        close(channel[0]);
        close(channel[1]);
        return std::make_unique<Child>(-1, -1);
    }
    if (pid == 0) {
        close(channel[0]);
        if (unprivileged && isRoot()) {
            if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0) _exit(3);
        }
        std::int64_t result = -1;
        try {
            result = fn();
        } catch (...) {
            _exit(4);
        }
        const bool sent = write(channel[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        // No exit handlers: they belong to the parent's test run.
        _exit(sent ? 0 : 5);
    }
    close(channel[1]);
    return std::make_unique<Child>(pid, channel[0]);
}

inline std::optional<std::int64_t> runInChild(const std::function<std::int64_t()>& fn, bool unprivileged = false) {
    return startChild(fn, unprivileged)->wait();
}

struct ProgramResult {
    int exitStatus = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs the program with `args`, its output captured through files in
// `scratch` (no pipe to deadlock on).
inline ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                                const std::filesystem::path& scratch) {
    const auto outPath = scratch / "stdout.txt";
    const auto errPath = scratch / "stderr.txt";
    std::vector<char*> argv;
    std::string name = program.string();
    argv.push_back(name.data());
    std::vector<std::string> copies(args);
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    ProgramResult result;
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    auto slurp = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

}  // namespace testproc
