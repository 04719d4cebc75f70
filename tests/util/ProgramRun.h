/*
 * Runs a program as a child process and collects its result. startProgram copies the caller's
 * environment, applies the EnvChanges, sends stdout and stderr into two mkstemp files under /tmp,
 * reads stdin from a path and spawns the program. finishProgram waits for the child, turns its
 * wait status into one number, reads both files and deletes them. runProgram chains the two calls.
 * Apart from a failed spawn, only finishProgram removes the temporary files.
 */
#pragma once

// Runs a program of the build as a child process: arguments, environment
// changes, working folder; its status and what it wrote on stdout and
// stderr.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace utiltest {

namespace fs = std::filesystem;

struct ProgramResult {
    int status = -1;  // exit status; 128 + signal when killed
    std::string out;
    std::string err;
};

// Environment changes: a value sets the variable, nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// A started program: wait for it with finishProgram.
struct StartedProgram {
    pid_t pid = -1;
    std::string outName;
    std::string errName;
};

// Starts the program; standard input is `stdinPath` (/dev/null by default).
inline StartedProgram startProgram(const std::vector<std::string>& argv, const EnvChanges& env = {},
                                   const fs::path& cwd = {}, const fs::path& stdinPath = "/dev/null") {
    // mkstemp replaces the XXXXXX in place, so these arrays hold the real file names that
    // StartedProgram copies later.
    char outName[] = "/tmp/zvutil-out-XXXXXX";
    char errName[] = "/tmp/zvutil-err-XXXXXX";
    const int outFd = ::mkstemp(outName);
    const int errFd = ::mkstemp(errName);
    if (outFd < 0 || errFd < 0) throw std::runtime_error("mkstemp failed");

    std::map<std::string, std::string> vars;
    // Entries without '=' are skipped. The std::map keeps one value per name, and a later entry
    // overwrites an earlier one.
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq != nullptr) vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [name, value] : env) {
        if (value)
            vars[name] = *value;
        else
            vars.erase(name);
    }
    // envStrings owns the bytes that envp points into, so it has to outlive the posix_spawn call.
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : vars) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    // The arguments are copied because posix_spawn takes non-const char* pointers.
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    // File actions run in the child, in order, before exec; stdin is replaced by the opened path.
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDWR | O_NOCTTY, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    StartedProgram started{-1, outName, errName};
    // posix_spawn does not search PATH, so argv[0] must be a path. It returns an error number
    // rather than setting errno.
    const int spawned = ::posix_spawn(&started.pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    // The child already holds its dup2 copies, so the parent closes its own descriptors either
    // way.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outFd);
    ::close(errFd);
    if (spawned != 0) {
        ::unlink(outName);
        ::unlink(errName);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
    }
    return started;
}

inline std::string fileText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    // Reads the whole file in binary mode; a missing file yields an empty string.
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline ProgramResult finishProgram(const StartedProgram& started) {
    ProgramResult result;
    int status = 0;
    // Waits again when a signal interrupts waitpid.
    while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {}
    // A child killed by SIGKILL (signal 9) gives 128 + 9 = 137; a normal exit gives its own code.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = fileText(started.outName);
    result.err = fileText(started.errName);
    ::unlink(started.outName.c_str());
    ::unlink(started.errName.c_str());
    return result;
}

inline ProgramResult runProgram(const std::vector<std::string>& argv, const EnvChanges& env = {},
                                const fs::path& cwd = {}) {
    return finishProgram(startProgram(argv, env, cwd));
}

}  // namespace utiltest
