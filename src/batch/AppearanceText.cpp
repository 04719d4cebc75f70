/*
 * Turns batch settings into the JSON appearance description. appearanceText computes the field's
 * page and corners in 64 bits and picks the logo form or the template form by appearance type,
 * escaping the path or template name through jsonStringContent. Any other type yields nullopt, and
 * a text longer than kMaxAppearanceText units throws.
 */
#include "batch/AppearanceText.h"

#include <cstdint>

#include "batch/BatchError.h"
#include "batch/BatchSettings.h"
#include "zvlib/Hex.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::batch {
namespace {

// The sums are formed in 64 bits: two int32 settings may not fit in one.
std::u16string number(std::int64_t value) { return Zarvena::text::utf8ToUtf16(std::to_string(value)); }

}  // namespace

std::u16string jsonStringContent(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        switch (c) {
            case u'"':
                out += u"\\\"";
                break;
            case u'\\':
                out += u"\\\\";
                break;
            case u'\b':
                out += u"\\b";
                break;
            case u'\f':
                out += u"\\f";
                break;
            case u'\n':
                out += u"\\n";
                break;
            case u'\r':
                out += u"\\r";
                break;
            case u'\t':
                out += u"\\t";
                break;
            default:
                if (c < 0x20) {
                    out += u"\\u00";
                    out += static_cast<char16_t>(zv::hexDigit(c >> 4, zv::HexCase::Lower));
                    out += static_cast<char16_t>(zv::hexDigit(c, zv::HexCase::Lower));
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::optional<std::u16string> appearanceText(const BatchSettings& s) {
    if (s.AppearanceType != 4 && s.AppearanceType != 8) return std::nullopt;
    // The page number becomes zero-based only when it is not negative: 1 becomes 0, 0 becomes -1,
    // and -1 stays -1.
    const std::int64_t page = s.PageNumber >= 0 ? std::int64_t{s.PageNumber} - 1 : s.PageNumber;
    const std::int64_t left = s.CoordX;
    // For CoordX 100, CoordY 200, width 150 and height 50 the coords are [100,250,250,200]. A
    // CoordY of 2147483000 plus a height of 1000 gives 2147484000 here instead of wrapping.
    const std::int64_t top = std::int64_t{s.CoordY} + s.AppearanceHeight;
    const std::int64_t right = std::int64_t{s.CoordX} + s.AppearanceWidth;
    const std::int64_t bottom = s.CoordY;

    std::u16string text = u"{\"pageNumber\": \"" + number(page) + u"\",\"coords\" : [" + number(left) + u"," +
                          number(top) + u"," + number(right) + u"," + number(bottom) + u"],";
    if (s.AppearanceType == 4)
        text += u"\"customAppearance\": { \"appearanceType\" : 4,\"logoFile\" : \"" + jsonStringContent(s.LogoPath) +
                u"\" }}";
    else
        text += u"\"appearanceFilter\" : \"" + jsonStringContent(s.AppearanceTemplate) +
                u"\",\"customAppearance\": { \"appearanceType\" : 8 }}";
    // The limit counts UTF-16 units of the finished text, escapes included.
    if (text.size() > kMaxAppearanceText)
        throw BatchError(Zarvena::win::ERROR_INSUFFICIENT_BUFFER, "the appearance description is too long");
    return text;
}

}  // namespace zv::batch
