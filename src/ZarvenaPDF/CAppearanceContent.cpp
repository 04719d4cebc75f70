/*
 * Appends one entry per call to the content list, in the order the entries will be drawn. Text
 * entries carry a font size and leave the special fields at zero. Special entries carry a kind and
 * a size and leave the font size at zero.
 */
#include "ZarvenaPDF/CAppearanceContent.h"

namespace zv::plugin {

int CAppearanceContent::AddTextEntry(const std::string& text, std::int32_t left, std::int32_t top, std::int32_t right,
                                     std::int32_t bottom, std::int32_t fontSize) {
    AppearanceEntry e;
    e.text = text;
    e.left = left;
    e.top = top;
    e.right = right;
    e.bottom = bottom;
    e.fontSize = fontSize;
    entries_.push_back(std::move(e));
    // Always answers 1. No field is checked, so the text and box are stored exactly as given.
    return 1;
}

int CAppearanceContent::AddSpecialEntry(const std::string& text, std::int32_t left, std::int32_t top,
                                        std::int32_t right, std::int32_t bottom, float specialSize, std::int32_t kind) {
    AppearanceEntry e;
    e.text = text;
    e.left = left;
    e.top = top;
    e.right = right;
    e.bottom = bottom;
    e.special = 1;
    e.specialKind = kind;
    e.specialSize = specialSize;
    entries_.push_back(std::move(e));
    return 1;
}

}  // namespace zv::plugin
