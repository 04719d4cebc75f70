#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zvlib/Export.h"

// Conversions between the encodings the product meets: UTF-16 for wide text,
// UTF-8 for paths and the console, Windows-1251 for the host's 8-bit texts.
// All go through iconv and never through the process's C locale.
namespace Zarvena::text {

ZV_EXPORT std::string utf16ToUtf8(const std::u16string& text);
ZV_EXPORT std::u16string utf8ToUtf16(const std::string& text);
// Characters without a Windows-1251 form become '?'.
ZV_EXPORT std::string utf16ToCp1251(const std::u16string& text);
ZV_EXPORT std::u16string cp1251ToUtf16(const std::string& text);
// For secrets (PINs): converts one unit at a time through wiped stack
// buffers into a string reserved up front, so no copy of the text is left in
// freed memory; the caller wipes the result.
ZV_EXPORT std::string utf16ToCp1251Secret(std::u16string_view text);
// Strict forms: nullopt when the input is not valid in its encoding.
ZV_EXPORT std::optional<std::u16string> utf8ToUtf16Strict(const std::string& text);

}  // namespace Zarvena::text
