#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "host/appearance/FontLocator.h"

namespace zv::host {

// A TrueType font loaded with FreeType for its metrics. Widths and vertical
// metrics are in thousandths of the font size, the unit of PDF font widths,
// so a layout measured here matches what a reader draws.
class FontFace {
public:
    // Throws HostError: ERROR_FILE_NOT_FOUND when the file cannot be read,
    // ERROR_INVALID_DATA when it is not a font with TrueType outlines.
    static std::unique_ptr<FontFace> load(const FontSource& source);

private:
    struct Key;  // only load() makes faces

public:
    explicit FontFace(const Key&);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // 0 (the missing glyph) when the font has no glyph for the character.
    std::uint32_t glyph(char32_t c) const;
    int width(std::uint32_t glyph) const;  // advance, rounded

    int ascent() const { return ascent_; }
    int descent() const { return descent_; }  // negative
    int lineHeight() const { return lineHeight_; }
    int capHeight() const { return capHeight_; }
    int italicAngle() const { return italicAngle_; }
    bool fixedPitch() const { return fixedPitch_; }
    bool italic() const { return italic_; }
    bool bold() const { return bold_; }
    // xMin, yMin, xMax, yMax
    const int* bbox() const { return bbox_; }
    // The PostScript name, only with characters a PDF name allows unescaped.
    const std::string& postscriptName() const { return postscriptName_; }

    const FontSource& source() const { return source_; }
    // The font file's bytes, for the subsetter.
    const std::string& bytes() const { return bytes_; }

private:
    struct FreeType;

    FontSource source_;
    std::string bytes_;
    std::unique_ptr<FreeType> ft_;
    int unitsPerEm_ = 1000;
    int ascent_ = 0, descent_ = 0, lineHeight_ = 0, capHeight_ = 0, italicAngle_ = 0;
    int bbox_[4] = {0, 0, 0, 0};
    bool fixedPitch_ = false, italic_ = false, bold_ = false;
    std::string postscriptName_;
    mutable std::unordered_map<std::uint32_t, int> widths_;
};

}  // namespace zv::host
