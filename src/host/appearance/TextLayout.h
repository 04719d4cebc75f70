#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zv::host {

class FontFace;

struct PlacedGlyph {
    std::uint32_t glyph = 0;
    char32_t code = 0;  // the character the glyph shows, for text extraction
    int width = 0;      // thousandths of the font size
};

struct TextLine {
    std::vector<PlacedGlyph> glyphs;
    double width = 0;  // thousandths of the font size
};

struct TextBlock {
    double size = 0;  // points
    std::vector<TextLine> lines;
    // The text does not fit its box even at this size; the drawing is cut
    // at the box's edges.
    bool clipped = false;
};

// Sets a text into lines for a box: a line feed always starts a new line,
// and lines break at spaces where they would be wider than the box (a word
// wider than the box breaks between characters only at a given size or at
// the smallest automatic size). With no size given, the size is the largest
// at which the whole text fits, and never below kMinimumSize: text that
// does not fit there is clipped rather than set smaller still.
//
// Characters the font lacks show as '?'; tabs as spaces; other control
// characters and carriage returns are dropped.
class TextLayout {
public:
    static constexpr double kMinimumSize = 4.0;

    explicit TextLayout(const FontFace& font);

    // size <= 0 asks for the automatic size; width and height in points.
    TextBlock lay(std::u16string_view text, double width, double height, double size) const;

    // How many characters of text the font has no glyph for.
    std::size_t missing(std::u16string_view text) const;

    // Height of n lines in thousandths of the font size: the first line's
    // ascent, the line pitch for each further line, the last one's descent.
    double blockHeight(std::size_t lines) const;

private:
    using Paragraph = std::vector<PlacedGlyph>;
    std::vector<Paragraph> paragraphs(std::u16string_view text) const;
    // False when breakWords is off and a word is wider than maxWidth.
    static bool wrap(const std::vector<Paragraph>& paragraphs, double maxWidth, bool breakWords,
                     std::vector<TextLine>& out);
    bool fits(const std::vector<Paragraph>& paragraphs, double width, double height, double size,
              std::vector<TextLine>& out) const;

    const FontFace& font_;
};

}  // namespace zv::host
