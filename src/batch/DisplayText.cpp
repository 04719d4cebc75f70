#include "batch/DisplayText.h"

namespace zv::batch {

std::u16string displayText(const std::u16string& text) {
    static const char16_t* digits = u"0123456789abcdef";
    std::u16string shown;
    shown.reserve(text.size());
    for (const char16_t c : text) {
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (!control) {
            shown += c;
            continue;
        }
        switch (c) {
            case u'\r': shown += u"\\r"; break;
            case u'\n': shown += u"\\n"; break;
            case u'\t': shown += u"\\t"; break;
            default:
                shown += u"\\x";
                shown += digits[(c >> 4) & 0xF];
                shown += digits[c & 0xF];
        }
    }
    return shown;
}

}  // namespace zv::batch
