#include "util/GlobalOptions.h"

namespace zv::util {
namespace {

using Kind = OptionSpec::Kind;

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

GlobalOptions::GlobalOptions() : parser_("zvpdfutil", "hVet", globalOptions()) {}

bool GlobalOptions::parse(const std::vector<std::string>& arguments, std::ostream& err) {
    parsed_ = parser_.parse(arguments, err);
    return parsed_.has_value();
}

void GlobalOptions::printVersion(std::ostream& out) const { out << "zvpdfutil [$Revision: 167 $]\n"; }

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
        << "Run `zvpdfutil COMMAND --help' to see the list of command's options\n";
}

}  // namespace zv::util
