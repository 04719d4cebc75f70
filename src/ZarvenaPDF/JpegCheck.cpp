#include "ZarvenaPDF/JpegCheck.h"

namespace zv::plugin {
namespace {

bool isFrameMarker(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

}  // namespace

std::optional<int> jpegComponents(std::span<const std::uint8_t> b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    for (std::size_t at = 2; at + 4 <= b.size() && b[at] == 0xFF;) {
        const std::uint8_t marker = b[at + 1];
        const std::size_t length = static_cast<std::size_t>(b[at + 2]) << 8 | b[at + 3];
        if (length < 2 || marker == 0xDA || marker == 0xD9) return std::nullopt;
        // Frame header: precision, height, width, then the component count.
        if (isFrameMarker(marker)) {
            if (length < 8 || at + 9 >= b.size()) return std::nullopt;
            return b[at + 9];
        }
        at += 2 + length;
    }
    return std::nullopt;
}

const char* jpegColorSpace(int components) {
    switch (components) {
        case 1:
            return "DeviceGray";
        case 4:
            return "DeviceCMYK";
        default:
            return "DeviceRGB";
    }
}

bool isCompleteJpeg(std::span<const std::uint8_t> b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    std::size_t at = 2;
    bool frame = false;
    // Segments up to the first scan.
    for (;;) {
        while (at < b.size() && b[at] == 0xFF && at + 1 < b.size() && b[at + 1] == 0xFF) ++at;  // fill bytes
        if (at + 4 > b.size() || b[at] != 0xFF) return false;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xD9) return false;
        const std::size_t length = static_cast<std::size_t>(b[at + 2]) << 8 | b[at + 3];
        if (length < 2 || length > b.size() - at - 2) return false;
        if (isFrameMarker(marker)) frame = true;
        at += 2 + length;
        if (marker == 0xDA) break;
    }
    if (!frame) return false;
    // Entropy-coded data: a marker byte inside it is always stuffed (FF 00)
    // or a restart marker, so the first FF D9 is the end.
    for (; at + 1 < b.size(); ++at)
        if (b[at] == 0xFF && b[at + 1] == 0xD9) return true;
    return false;
}

}  // namespace zv::plugin
