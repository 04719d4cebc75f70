#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv::plugin {

// Kinds of special entries.
enum SpecialKind : std::int32_t { SpecialNone = 0, SpecialStream = 1, SpecialImage = 2 };

// One thing drawn in the field. Coordinates are whole points from the
// field's lower-left corner, y upwards; top lies above bottom. Texts are
// Windows-1251 bytes.
struct AppearanceEntry {
    std::string text;  // the text, the stream's operators or the image file's path
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t special = 0;      // 0 text entry, 1 stream or image entry
    std::int32_t specialKind = 0;  // SpecialKind
    float specialSize = 0;
    std::int32_t fontSize = 0;  // text entries: points; -1 or 0 automatic
};

// The visible content collected for the next signature, drawn in list
// order; one font for every text (empty: "Helvetica"). Image entries keep
// their file path in UTF-8, the platform's path encoding.
class CAppearanceContent {
public:
    void ClearEntries() { entries_.clear(); }
    int AddTextEntry(const std::string& text, std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom, std::int32_t fontSize);
    int AddSpecialEntry(const std::string& text, std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom, float specialSize, std::int32_t kind);

    const std::vector<AppearanceEntry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    const std::string& fontName() const { return fontName_; }
    void setFontName(std::string name) { fontName_ = std::move(name); }

private:
    std::vector<AppearanceEntry> entries_;
    std::string fontName_;
};

}  // namespace zv::plugin
