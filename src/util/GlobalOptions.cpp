/*
 * Defines the options accepted before the command word and the top-level help screen. parse must
 * run before the help, version, errorCode and time queries, which answer false until it succeeds.
 */
#include "util/GlobalOptions.h"

#include "zvlib/ProductVersion.h"

namespace zv::util {
namespace {

using Kind = OptionSpec::Kind;

// Each entry gives long name, short letter, kind, default, choices, required flag, dependency,
// help line and section head; all four options are flags without a value. The "Global Options:"
// head sits on the errorcode entry, so help and version are listed above it.
std::vector<OptionSpec> globalOptions() {
    // clang-format off
    return {
        {"help", 'h', Kind::Flag, "", {}, false, "", "  -h, --help       Print help and exit", ""},
        {"version", 'V', Kind::Flag, "", {}, false, "", "  -V, --version    Print version and exit", ""},
        {"errorcode", 'e', Kind::Flag, "", {}, false, "", "  -e, --errorcode  Print error code on exit  (default=off)",
         "\nGlobal Options:"},
        {"time", 't', Kind::Flag, "", {}, false, "", "  -t, --time       Print elapsed time on exit  (default=off)",
         ""},
    };
    // clang-format on
}

}  // namespace

// "hVet" must list the same letters as the table, with no colons because none takes an argument; a
// letter missing here would be rejected by getopt_long before the table is consulted.
GlobalOptions::GlobalOptions() : parser_("zvpdfutil", "hVet", globalOptions()) {}

bool GlobalOptions::parse(const std::vector<std::string>& arguments, std::ostream& err) {
    parsed_ = parser_.parse(arguments, err);
    return parsed_.has_value();
}

void GlobalOptions::printVersion(std::ostream& out) const { zv::printVersion(out, "zvpdfutil"); }

// The screen is the version, the usage line and the option lines, then fixed text on commands,
// environment variables and exit statuses. The listed statuses must agree with exitStatus, which
// caps every result at 125.
void GlobalOptions::printHelp(std::ostream& out) const {
    printVersion(out);
    out << "\n"
        << "Usage: zvpdfutil [OPTIONS]... [COMMAND]..."
        << "\n"
        << "\n";
    parser_.printOptionLines(out);
    out << "\n"
        << "COMMAND:\n"
        << "\n"
        << "Select one long or short command name from the list below:\n"
        << "\n"
        << "  sign       s  Create electronic signature\n"
        << "  verify     v  Verify electronic signature\n"
        << "Run `zvpdfutil COMMAND --help' to see the list of command's options\n"
        << "\n"
        << "Environment:\n"
        << "  ZVPDF_PIN              PIN of the signer's key (taken out of the environment\n"
        << "                         at start)\n"
        << "  ZVPDF_TSP_USER, ZVPDF_TSP_PASSWORD\n"
        << "                         user and password for the time-stamp service\n"
        << "  ZVPDF_NETWORK_TIMEOUT  seconds for time-stamp, OCSP and CRL requests\n"
        << "  ZVPDF_INSTALL_DIR      installation folder with libzvpdfhost.so and\n"
        << "                         plug_ins/ZarvenaPDF.so (else the installation record)\n"
        << "  ZVPDF_MACHINE_HIVE     machine settings (else /etc/zarvena/machine.db)\n"
        << "  ZVPDF_USER_HIVE        user settings (else $XDG_CONFIG_HOME/zarvena/user.db)\n"
        << "  ZVPDF_STORE            certificate store (else $XDG_DATA_HOME/zarvena/store)\n"
        << "  ZVPDF_BATCH_PROCESSES  1: one process; 2: a second one for any number of\n"
        << "                         documents (else from 8 documents on 2 CPUs or more)\n"
        << "  XDG_STATE_HOME         report folder by default: $XDG_STATE_HOME/zarvena/logs\n"
        << "\n"
        << "Exit status:\n"
        << "  0    success (with --skip-errors also when documents failed), help, version\n"
        << "  1    option errors, no or unknown command, no PDF host, unexpected failures\n"
        << "  2    no PDF documents in the input folder\n"
        << "  3    no time-stamp service address, a logo that is not a JPEG file\n"
        << "  other statuses up to 124: the system error that ended the run (5 access\n"
        << "       denied, 80 file exists, ...)\n"
        << "  125  any other failure (-e prints the full 32-bit code)\n";
}

}  // namespace zv::util
