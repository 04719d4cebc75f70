#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "zvlib/Export.h"

namespace zv {

// The product's name as every program's version line shows it.
inline constexpr std::string_view kProductName = "Zarvena PDF";

// The product's version ("2.0.0"), the build's project version.
ZV_EXPORT const char* productVersion();

// "<program> (Zarvena PDF) <version>", without a line end.
ZV_EXPORT std::string versionLine(std::string_view program);

// The answer to --version: the version line and a line end.
ZV_EXPORT void printVersion(std::ostream& out, std::string_view program);

}  // namespace zv
