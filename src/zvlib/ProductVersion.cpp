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

}  // namespace zv
