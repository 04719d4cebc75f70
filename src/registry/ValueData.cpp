/*
 * Converts between the store's values and their little-endian registry byte forms. textData and
 * textOf form one pair and dwordData and dwordOf the other, so a value written by one can be read
 * back by its partner.
 */
#include "registry/ValueData.h"

namespace zv::registry {

std::vector<std::uint8_t> textData(std::u16string_view text) {
    std::vector<std::uint8_t> data;
    // Two bytes for each code unit plus two for the terminator, so "ab" becomes 6 bytes: 61 00 62
    // 00 00 00.
    data.reserve((text.size() + 1) * 2);
    for (const char16_t unit : text) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

std::vector<std::uint8_t> dwordData(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::u16string textOf(std::span<const std::uint8_t> data) {
    std::u16string text;
    // The test i + 1 < size stops before a lone odd last byte, so 5 bytes give at most two units.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == u'\0') break;
        text.push_back(unit);
    }
    return text;
}

std::optional<std::uint32_t> dwordOf(std::span<const std::uint8_t> data) {
    // Any length other than 4, including an empty span, gives nullopt rather than a partial
    // number.
    if (data.size() != 4) return std::nullopt;
    return static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
           (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
}

}  // namespace zv::registry
