#pragma once

// Shared helpers of the store and key tests: the generated test PKI, a
// private store root per test, files, and running programs (our zvpdfstore,
// the openssl command line with the GOST configuration).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/TestPki.h"

namespace pkitest {

namespace fs = std::filesystem;

// A file of the test PKI (tools/testpki/make-test-pki.sh, run by the CTest
// fixture of NEEDS_PKI tests).
inline fs::path pki(const std::string& name) { return TestPki::path(name); }

inline std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void writeBytes(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// A fresh store root (ZVPDF_STORE) and machine store (ZVPDF_MACHINE_STORE)
// per test: CTest may run the tests of one binary in parallel.
class StoreSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zvpki-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ::setenv("ZVPDF_STORE", storeRoot().c_str(), 1);
        ::setenv("ZVPDF_MACHINE_STORE", machineRoot().c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path dir() const { return dir_; }
    fs::path storeRoot() const { return dir_ / "store"; }
    fs::path machineRoot() const { return dir_ / "machine"; }

private:
    fs::path dir_;
};

struct RunResult {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs argv[0] (searched in PATH) with extra environment variables; stdin is
// /dev/null, stdout and stderr are captured through files in workDir.
inline RunResult run(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                     const fs::path& workDir) {
    const fs::path outFile = workDir / "run.out", errFile = workDir / "run.err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    RunResult result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = readText(outFile);
    result.err = readText(errFile);
    return result;
}

// The openssl command line with the GOST engine configuration of the test PKI.
inline RunResult openssl(const std::vector<std::string>& args, const fs::path& workDir) {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, {{"OPENSSL_CONF", TestPki::opensslConf().string()}}, workDir);
}

}  // namespace pkitest
