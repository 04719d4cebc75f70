// zvtestservices: local time-stamp, OCSP and CRL services over a test PKI
// made by make-test-pki.sh, for the tests and the demo.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <fstream>

#include "pki/openssl/GostEngine.h"
#include "services/HttpServer.h"
#include "services/ServiceOptions.h"
#include "services/StopEvents.h"
#include "services/TestServices.h"

namespace {

// Written beside and renamed, so a reader never sees half a number.
void writePortFile(const std::filesystem::path& file, std::uint16_t port) {
    // A leftover .tmp file from an earlier run is overwritten because of trunc.
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << port << '\n';
        // The stream closes at the end of this block, before the rename.
        if (!out.flush()) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, file);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zv::testsvc;
    try {
        const ServiceOptions options = ServiceOptions::parse(argc, argv);
        if (options.help) {
            std::fputs(ServiceOptions::usage(), stdout);
            return 0;
        }
        // Checked up front, so a wrong directory fails at startup rather than on the first
        // request.
        if (!std::filesystem::is_directory(options.pkiDir))
            throw std::runtime_error("not a directory: " + options.pkiDir.string());
        ::signal(SIGPIPE, SIG_IGN);
        // Built before the engine and the server, so any thread they start inherits the blocked
        // SIGTERM and SIGINT.
        const StopEvents stop(options.watchPid);
        zv::pki::gostEngine();

        const TestServices services(options.pkiDir);
        HttpServer::Options serverOptions;
        serverOptions.bindAddress = options.bindAddress;
        serverOptions.port = options.port;
        HttpServer server(serverOptions, [&services](const HttpRequest& r) { return services.handle(r); });
        // Written after the server was constructed, so with port 0 the file holds the port the
        // kernel chose.
        if (!options.portFile.empty()) writePortFile(options.portFile, server.port());
        std::fprintf(stderr, "zvtestservices: serving %s on http://%s:%u\n", options.pkiDir.c_str(),
                     options.bindAddress.c_str(), static_cast<unsigned>(server.port()));
        // Runs with the signalfd and, if present, the pidfd from StopEvents.
        server.run(stop.fds());
        std::fprintf(stderr, "zvtestservices: stopped\n");
        return 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "zvtestservices: %s\n%s", e.what(), ServiceOptions::usage());
        // Exit status 2 marks a command-line error and 1 any other failure; for a command-line
        // error the usage text follows the message.
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zvtestservices: %s\n", e.what());
        return 1;
    }
}
