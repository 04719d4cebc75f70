#pragma once

// Runs command lines for the tests: the openssl CLI with the test PKI's
// engine configuration, in a scratch directory.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/TestPki.h"

// A fresh directory, removed with everything in it at the end of the scope.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zvtest-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out << bytes;
        if (!out.flush()) throw std::runtime_error("cannot write " + (path_ / name).string());
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + (path_ / name).string());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};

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

// "openssl <args>" with the engine configuration of the test PKI.
inline CommandResult openssl(const std::string& args) {
    return run("OPENSSL_CONF=" + sh(TestPki::opensslConf()) + " openssl " + args);
}
