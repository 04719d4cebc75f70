#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvlib/Export.h"

namespace zv {

enum class HexCase { Upper, Lower };

// The digit of the low four bits of `value`.
constexpr char hexDigit(unsigned value, HexCase letters = HexCase::Upper) {
    return (letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 0xF];
}

// The value of one hexadecimal digit of either case; -1 for anything else.
constexpr int hexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
}

// Two digits a byte, high half first, no separators.
ZV_EXPORT std::string toHex(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Upper);
ZV_EXPORT std::u16string toHex16(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Upper);

// The bytes of an even number of digits of either case; nothing for an odd
// count or any other character.
ZV_EXPORT std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);

}  // namespace zv
