/*
 * Builds the version line and answers --help and --version for the product's programs. versionLine
 * joins the program name, the product name and the build's version, and both printVersion and
 * answerHelpOrVersion write through it.
 */
#include "zvlib/ProductVersion.h"

#include <ostream>

// Defined for this file alone (CMakeLists.txt), so that a new version
// rebuilds one object.
#ifndef ZV_PRODUCT_VERSION
#error "ZV_PRODUCT_VERSION must name the product's version"
#endif

namespace zv {

const char* productVersion() { return ZV_PRODUCT_VERSION; }

std::string versionLine(std::string_view program) {
    std::string line(program);
    line += " (";
    line += kProductName;
    line += ") ";
    line += productVersion();
    return line;
}

void printVersion(std::ostream& out, std::string_view program) { out << versionLine(program) << '\n'; }

std::optional<int> answerHelpOrVersion(int argc, const char* const* argv, std::ostream& out, std::string_view program,
                                       std::string_view help) {
    // Index 0, the program's own path, is skipped. The first of --help, -h or --version met wins,
    // so "tool --version --help" prints only the version.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            out << help;
            return 0;
        }
        if (argument == "--version") {
            printVersion(out, program);
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace zv
