#pragma once

#include <iosfwd>
#include <optional>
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

// --help (-h) or --version anywhere among the arguments: `help` or the
// version line on `out`, and status 0; nullopt when neither is there. The
// windowed programs ask before their toolkit starts, so no display is needed.
ZV_EXPORT std::optional<int> answerHelpOrVersion(int argc, const char* const* argv, std::ostream& out,
                                                 std::string_view program, std::string_view help);

}  // namespace zv
