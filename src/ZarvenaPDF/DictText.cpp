/*
 * Turns host dictionary values into C++ strings through the host's getters and the zvlib codec; a
 * null dictionary or a missing value gives nullopt, never an empty string.
 */
#include "ZarvenaPDF/DictText.h"

#include "zvlib/TextCodec.h"

namespace zv::plugin {

std::optional<std::string> dictCyrillic(IHostApi& host, const ZvDict* dict, const char* key) {
    if (dict == nullptr) return std::nullopt;
    const ZvText* text = host.getText(dict, key);
    if (text == nullptr) return std::nullopt;
    return host.textToCyrillic(text);
}

std::optional<std::u16string> dictWide(IHostApi& host, const ZvDict* dict, const char* key) {
    // Reuses dictCyrillic, so its null and absence rules carry over unchanged before the
    // Windows-1251 bytes are widened.
    const auto bytes = dictCyrillic(host, dict, key);
    if (!bytes) return std::nullopt;
    return Zarvena::text::cp1251ToUtf16(*bytes);
}

// Reads through the host's string getter rather than its text getter.
std::optional<std::u16string> dictStringWide(IHostApi& host, const ZvDict* dict, const char* key) {
    if (dict == nullptr) return std::nullopt;
    const auto bytes = host.getString(dict, key);
    if (!bytes) return std::nullopt;
    return Zarvena::text::cp1251ToUtf16(*bytes);
}

std::optional<std::string> dictPath(IHostApi& host, const ZvDict* dict, const char* key) {
    if (dict == nullptr) return std::nullopt;
    const ZvText* text = host.getText(dict, key);
    if (text == nullptr) return std::nullopt;
    // Converts from the text's wide form rather than through dictCyrillic, so the result is UTF-8
    // of the full UTF-16 content.
    return Zarvena::text::utf16ToUtf8(host.textWide(text));
}

}  // namespace zv::plugin
