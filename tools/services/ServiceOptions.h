#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace zv::testsvc {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Command line of zvtestservices.
struct ServiceOptions {
    std::filesystem::path pkiDir;           // --pki DIR (required)
    std::uint16_t port = 0;                 // --port N; 0 lets the kernel pick one
    std::string bindAddress = "127.0.0.1";  // --bind ADDR, loopback only
    std::filesystem::path portFile;         // --port-file F: the bound port, written once listening
    pid_t watchPid = 0;                     // --watch-pid PID: exit when that process ends
    bool help = false;

    // Throws UsageError on anything it does not understand.
    static ServiceOptions parse(int argc, const char* const* argv);
    static const char* usage();
};

}  // namespace zv::testsvc
