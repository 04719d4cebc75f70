#pragma once

#include <cstdint>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "host/appearance/TextLayout.h"

namespace zv::host {

class FontFace;

// The glyphs a layout uses, embedded as a subset of their font: a Type0
// font with Identity-H encoding over a CIDFontType2 whose CIDs are the
// subset's glyph ids, the subset (made by HarfBuzz, without hinting or
// layout tables) as its FontFile2, and a ToUnicode CMap so text extraction
// gives the characters the text was made of.
//
// Use: note every glyph with use(), then build() once; after that, hex()
// gives the string a content stream shows with this font.
class EmbeddedFont {
public:
    explicit EmbeddedFont(const FontFace& font);

    void use(const TextBlock& block);
    bool empty() const { return used_.empty(); }

    // Makes the subset and the font's objects in qpdf; answers the Type0
    // font dictionary (indirect). Throws HostError when HarfBuzz cannot
    // subset the font.
    QPDFObjectHandle build(QPDF& qpdf);

    // "<...>": the subset's glyph ids of the line, two bytes each.
    std::string hex(const TextLine& line) const;

    // The subset font program (after build), for size figures and tests.
    const std::string& program() const { return program_; }

private:
    std::string subset();
    QPDFObjectHandle widths() const;
    std::string toUnicode() const;
    std::string tag() const;

    const FontFace& font_;
    std::map<std::uint32_t, char32_t> used_;  // glyph of the full font -> character
    std::map<std::uint32_t, std::uint32_t> newGlyph_;
    std::string program_;
};

}  // namespace zv::host
