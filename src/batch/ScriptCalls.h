#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/ScriptArgument.h"

namespace zv::batch {

struct BatchSettings;

inline constexpr const char* kSignFunction = "ZVSign";
inline constexpr const char* kVerifyFunction = "ZVVerify";

// A certificate's DER encoding as upper-case hexadecimal, two digits per
// byte, no separators; empty for no certificate.
std::u16string certificateHex(const std::vector<std::uint8_t>& der);

// ZVSign's eleven arguments: certificate hex, PIN, permission mode (empty
// for an unknown Permissions value), reason, location, contact, the
// time-stamp address trimmed, false, false, the appearance description (or
// the null string), the CAdES type. Raises BatchError when the appearance
// description cannot be made.
std::vector<ScriptArgument> signArguments(const BatchSettings& settings);

// ZVVerify's five arguments: X Long Type 1 required, certifying signature
// required, the required certificate's hex (empty with VerifyAll), false,
// CAdES-T required.
std::vector<ScriptArgument> verifyArguments(const BatchSettings& settings);

}  // namespace zv::batch
