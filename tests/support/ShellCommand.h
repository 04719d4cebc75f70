#pragma once

// Runs shell command lines for the tests.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {

// Single-quotes one shell word.
inline std::string sh(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
inline std::string sh(const std::filesystem::path& p) { return sh(p.string()); }

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs one shell command line; exitCode is -1 when it did not exit normally.
inline CommandResult run(const std::string& command) {
    struct PipeClose {
        int* status;
        void operator()(FILE* f) const { *status = ::pclose(f); }
    };
    int status = -1;
    CommandResult result;
    {
        std::unique_ptr<FILE, PipeClose> pipe(::popen((command + " 2>&1").c_str(), "r"), PipeClose{&status});
        if (!pipe) throw std::runtime_error("popen failed");
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) result.output.append(buf, n);
    }
    result.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace testsupport
