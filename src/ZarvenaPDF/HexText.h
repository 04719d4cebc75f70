#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zv::plugin {

// A certificate's encoding given as hexadecimal text, read two characters at
// a time (a trailing single character alone). A text holding anything but
// hexadecimal digits gives no bytes: half-read garbage must never be taken
// for a certificate.
std::vector<std::uint8_t> parseHexText(std::string_view text);

}  // namespace zv::plugin
