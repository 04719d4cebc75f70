/*
 * Escapes the control characters in a name so that it stays on one line of a log or the console.
 * Printable characters pass through unchanged, CR, LF and TAB become two-character escapes, and
 * every other control becomes "\x" plus two lowercase hex digits.
 */
#include "batch/DisplayText.h"

#include "zvlib/Hex.h"

namespace zv::batch {

std::u16string displayText(const std::u16string& text) {
    std::u16string shown;
    shown.reserve(text.size());
    for (const char16_t c : text) {
        // C0 is below 0x20, and DEL with C1 is 0x7F to 0x9F; everything else, surrogates included,
        // is copied unchanged.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (!control) {
            shown += c;
            continue;
        }
        switch (c) {
            case u'\r':
                shown += u"\\r";
                break;
            case u'\n':
                shown += u"\\n";
                break;
            case u'\t':
                shown += u"\\t";
                break;
            default:
                shown += u"\\x";
                // High nibble first; every control here is below 0xA0, so c >> 4 is at most 9.
                shown += static_cast<char16_t>(zv::hexDigit(c >> 4, zv::HexCase::Lower));
                shown += static_cast<char16_t>(zv::hexDigit(c, zv::HexCase::Lower));
        }
    }
    return shown;
}

}  // namespace zv::batch
