/*
 * Turns the zvtestservices command line into a ServiceOptions value and checks each value as it is
 * read. Ports and process ids must parse whole and fall within a range. A bind address is accepted
 * only when it is an IPv4 address whose first octet is 127. Every option except -h/--help takes
 * exactly one following argument. Any problem is thrown as a UsageError, which main prints
 * together with the usage text.
 */
#include "services/ServiceOptions.h"

#include <arpa/inet.h>

#include <charconv>
#include <string_view>

namespace zv::testsvc {
namespace {

template <class T>
T number(std::string_view text, T min, T max, const char* what) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must consume the whole text and the result must lie within [min, max]. For
    // example, "80x" stops early at the x, and "70000" overflows std::uint16_t. Both give a
    // UsageError.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw UsageError(std::string("bad ") + what + ": " + std::string(text));
    return value;
}

// The services hold test keys and answer anyone: never off the loopback.
bool isLoopback(const std::string& address) {
    in_addr a{};
    return ::inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

}  // namespace

const char* ServiceOptions::usage() {
    return "usage: zvtestservices --pki DIR [--port N] [--bind 127.0.0.1] [--port-file FILE] [--watch-pid PID]\n"
           "Serves the test PKI in DIR: POST /tsa /tsa-auth /tsa-fail /tsa-reject /tsa-wrong /ocsp,\n"
           "GET /crl/ca.crl /crl/root.crl. Port 0 (the default) takes a free port; --port-file\n"
           "receives the port once the server listens. Stops on SIGTERM or SIGINT, or when PID ends.\n";
}

ServiceOptions ServiceOptions::parse(int argc, const char* const* argv) {
    ServiceOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            continue;
        }
        // An option in last position with no value, such as a trailing --port, is reported here
        // rather than read past the end of argv.
        if (i + 1 >= argc) throw UsageError("missing value for " + std::string(arg));
        const std::string_view value = argv[++i];
        if (arg == "--pki") {
            o.pkiDir = std::string(value);
        } else if (arg == "--port") {
            o.port = number<std::uint16_t>(value, 0, 65535, "port");
        } else if (arg == "--bind") {
            o.bindAddress = std::string(value);
            if (!isLoopback(o.bindAddress)) throw UsageError("not a loopback IPv4 address: " + o.bindAddress);
        } else if (arg == "--port-file") {
            o.portFile = std::string(value);
        } else if (arg == "--watch-pid") {
            // Zero and negative values are refused, so watchPid stays 0 only when the option is
            // absent.
            o.watchPid = number<pid_t>(value, 1, 0x3fffffff, "pid");
        } else {
            throw UsageError("unknown option " + std::string(arg));
        }
    }
    // --help alone is enough; without it the PKI directory must be given.
    if (!o.help && o.pkiDir.empty()) throw UsageError("--pki is required");
    return o;
}

}  // namespace zv::testsvc
