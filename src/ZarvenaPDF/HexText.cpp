/*
 * Turns hexadecimal text into bytes, two digits per byte; an odd last digit makes a byte of its
 * own value.
 */
#include "ZarvenaPDF/HexText.h"

#include "zvlib/Hex.h"

namespace zv::plugin {

std::vector<std::uint8_t> parseHexText(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2 + 1);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (std::size_t j = i; j < i + 2 && j < text.size(); ++j) {
            const int d = zv::hexDigitValue(static_cast<unsigned char>(text[j]));
            // One bad digit discards everything: "0A1" gives 0x0A, 0x01, but "0G" gives none.
            if (d < 0) return {};
            value = value * 16 + d;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

}  // namespace zv::plugin
