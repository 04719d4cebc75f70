/*
 * Turns bytes into hexadecimal text and back. Both text forms share one template that sizes the
 * result up front and writes two digits a byte, and parsing takes either case but rejects the
 * whole text on any bad character.
 */
#include "zvlib/Hex.h"

namespace zv {
namespace {

template <typename Text>
Text encode(std::span<const std::uint8_t> bytes, HexCase letters) {
    // Written in place: appending char by char costs a check for each.
    Text text(bytes.size() * 2, typename Text::value_type{});
    auto* out = text.data();
    // The high four bits come first: byte 0x3C gives '3' then 'C', or 'c' with HexCase::Lower.
    for (const std::uint8_t byte : bytes) {
        *out++ = static_cast<typename Text::value_type>(hexDigit(byte >> 4, letters));
        *out++ = static_cast<typename Text::value_type>(hexDigit(byte, letters));
    }
    return text;
}

}  // namespace

std::string toHex(std::span<const std::uint8_t> bytes, HexCase letters) { return encode<std::string>(bytes, letters); }

std::u16string toHex16(std::span<const std::uint8_t> bytes, HexCase letters) {
    return encode<std::u16string>(bytes, letters);
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text) {
    // An odd count cannot pair into bytes, so "ABC" fails before any digit is read.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigitValue(static_cast<unsigned char>(text[i]));
        const int low = hexDigitValue(static_cast<unsigned char>(text[i + 1]));
        // One bad digit anywhere rejects everything: "4G" gives nullopt, never a partial vector.
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

}  // namespace zv
