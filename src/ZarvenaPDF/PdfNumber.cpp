/*
 * Formats doubles as fixed-point text with four decimals, independent of the process locale.
 */
#include "ZarvenaPDF/PdfNumber.h"

#include <charconv>
#include <cmath>

namespace zv::plugin {

std::string fixed4(double value) {
    // NaN and infinities come out as "0.0000".
    if (!std::isfinite(value)) value = 0;
    // 400 bytes covers the widest finite double in fixed form (309 integer digits plus sign, point
    // and four decimals).
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (result.ec != std::errc()) return "0.0000";
    return std::string(buffer, result.ptr);
}

}  // namespace zv::plugin
