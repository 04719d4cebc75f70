/*
 * Answers --help and --version for the broker. A lone argument is wrapped into a two-entry argv
 * with the program name first and handed, with the usage text, to the shared help routine, whose
 * answer decides whether the broker exits at once or goes on to serve.
 */
#include "broker/BrokerHelp.h"

#include "zvlib/ProductVersion.h"

namespace zv::broker {
namespace {

constexpr const char* kUsage =
    "Usage: zvpdfbroker --ipc=CHANNEL --proc=PID\n"
    "       zvpdfbroker --help | --version\n"
    "\n"
    "Runs the product's core for a signature plug-in in protected mode. The PDF\n"
    "host starts it: it serves the plug-in over the socket CHANNEL in\n"
    "$XDG_RUNTIME_DIR/zarvena (else /tmp/zarvena-UID) until the host process PID\n"
    "ends. Not meant to be run by hand.\n"
    "\n"
    "Environment:\n"
    "  XDG_RUNTIME_DIR     the folder of the channel's socket folder\n"
    "  ZVPDF_DEBUG         when set, the broker's diagnostics go to standard error\n"
    "  ZVPDF_INSTALL_DIR   the installation folder holding libzvpdfcore.so (else\n"
    "                      the installation record in the machine hive)\n"
    "  ZVPDF_MACHINE_HIVE, ZVPDF_USER_HIVE, ZVPDF_STORE, ZVPDF_TSP_USER,\n"
    "  ZVPDF_TSP_PASSWORD, ZVPDF_NETWORK_TIMEOUT  read by the core\n"
    "\n"
    "Exit status: 0 the host process ended, 1 bad command line, no host process,\n"
    "no socket or the wait failed; help and version 0.\n";

}  // namespace

std::optional<int> answerHelpOrVersion(const std::vector<std::string>& arguments, std::ostream& out) {
    // Only alone: the host's command line never carries them.
    if (arguments.size() != 1) return std::nullopt;
    // The fixed argv gives the shared routine the same view as a real two-argument invocation; the
    // pointer from c_str() stays valid because the caller's vector is not changed during the call.
    const char* const argv[] = {"zvpdfbroker", arguments[0].c_str()};
    return zv::answerHelpOrVersion(2, argv, out, "zvpdfbroker", kUsage);
}

}  // namespace zv::broker
