/*
 * Breaks UTF-16 text into lines of glyphs for one font and picks the font size. Widths and heights
 * come from FontFace in units that the callers scale by size / 1000. paragraphs turns text into
 * glyph runs split at newlines, wrap fills lines greedily, and fits tests one size against a box.
 * lay either uses a given size or searches for the largest size that fits without breaking words.
 */
#include "host/appearance/TextLayout.h"

#include <cmath>

#include "host/appearance/FontFace.h"

namespace zv::host {
namespace {

constexpr double kTolerance = 1e-9;
constexpr int kSearchSteps = 30;

// UTF-16 to code points; a lone surrogate becomes U+FFFD.
template <typename Fn>
void forEachCodePoint(std::u16string_view text, Fn&& fn) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            fn(static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            fn(U'\uFFFD');
        } else {
            fn(static_cast<char32_t>(u));
        }
    }
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Rounds down to hundredths, e.g. 18.1818 becomes 18.18, so a rounded size never exceeds the one
// found.
double floorTo100th(double v) { return std::floor(v * 100.0) / 100.0; }

}  // namespace

TextLayout::TextLayout(const FontFace& font) : font_(font) {}

std::size_t TextLayout::missing(std::u16string_view text) const {
    std::size_t count = 0;
    forEachCodePoint(text, [&](char32_t c) {
        if (!isControl(c) && font_.glyph(c) == 0) ++count;
    });
    return count;
}

std::vector<TextLayout::Paragraph> TextLayout::paragraphs(std::u16string_view text) const {
    // There is always at least one paragraph; a trailing newline adds an empty one, which wrap
    // still turns into a blank line.
    std::vector<Paragraph> out(1);
    const std::uint32_t question = font_.glyph(U'?');
    forEachCodePoint(text, [&](char32_t c) {
        if (c == U'\n') {
            out.emplace_back();
            return;
        }
        if (c == U'\t') c = U' ';
        if (isControl(c)) return;
        PlacedGlyph g{font_.glyph(c), c, 0};
        if (g.glyph == 0) g = PlacedGlyph{question, U'?', 0};
        g.width = font_.width(g.glyph);
        out.back().push_back(g);
    });
    return out;
}

double TextLayout::blockHeight(std::size_t lines) const {
    if (lines == 0) return 0;
    // The first line takes the full ascent-to-descent height and each further line adds one line
    // height. E.g. ascent 900, descent -200, line height 1150 and 3 lines give 1100 + 2300 = 3400,
    // which is 34 points at size 10.
    return font_.ascent() - font_.descent() + static_cast<double>(lines - 1) * font_.lineHeight();
}

bool TextLayout::wrap(const std::vector<Paragraph>& paragraphs, double maxWidth, bool breakWords,
                      std::vector<TextLine>& out) {
    out.clear();
    for (const Paragraph& p : paragraphs) {
        TextLine line;
        std::vector<PlacedGlyph> pending;  // spaces waiting for the next word
        double pendingWidth = 0;
        bool firstLine = true;
        const auto emit = [&] {
            out.push_back(std::move(line));
            line = TextLine{};
            pending.clear();
            pendingWidth = 0;
            firstLine = false;
        };
        for (std::size_t i = 0; i < p.size();) {
            std::size_t end = i;
            double runWidth = 0;
            const bool spaces = p[i].code == U' ';
            while (end < p.size() && (p[end].code == U' ') == spaces) runWidth += p[end++].width;
            // Spaces wait in pending and land on a line only in front of the next word that fits
            // there, so spaces at a break or at a paragraph's end are dropped.
            if (spaces) {
                // A line made by wrapping starts at its word; the paragraph's
                // own leading spaces stay (they indent the first line).
                if (!line.glyphs.empty() || firstLine) {
                    pending.insert(pending.end(), p.begin() + static_cast<std::ptrdiff_t>(i),
                                   p.begin() + static_cast<std::ptrdiff_t>(end));
                    pendingWidth += runWidth;
                }
                i = end;
                continue;
            }
            // The word does not fit after the current line. That line is closed if it has glyphs,
            // and the pending spaces, a first line's indent included, are dropped.
            if (line.width + pendingWidth + runWidth > maxWidth + kTolerance) {
                if (!line.glyphs.empty()) emit();
                pending.clear();
                pendingWidth = 0;
            }
            if (line.width + pendingWidth + runWidth <= maxWidth + kTolerance) {
                line.glyphs.insert(line.glyphs.end(), pending.begin(), pending.end());
                line.glyphs.insert(line.glyphs.end(), p.begin() + static_cast<std::ptrdiff_t>(i),
                                   p.begin() + static_cast<std::ptrdiff_t>(end));
                line.width += pendingWidth + runWidth;
                pending.clear();
                pendingWidth = 0;
            } else {
                // A word wider than the whole line fails the layout unless words may be broken. In
                // that case it is split glyph by glyph, and a glyph wider than the line still gets
                // a line of its own.
                if (!breakWords) return false;
                for (std::size_t k = i; k < end; ++k) {
                    if (!line.glyphs.empty() && line.width + p[k].width > maxWidth + kTolerance) emit();
                    line.glyphs.push_back(p[k]);
                    line.width += p[k].width;
                }
            }
            i = end;
        }
        emit();
    }
    return true;
}

bool TextLayout::fits(const std::vector<Paragraph>& paragraphs, double width, double height, double size,
                      std::vector<TextLine>& out) const {
    return wrap(paragraphs, width * 1000.0 / size, false, out) &&
           blockHeight(out.size()) * size / 1000.0 <= height + kTolerance;
}

TextBlock TextLayout::lay(std::u16string_view text, double width, double height, double size) const {
    TextBlock block;
    const std::vector<Paragraph> paras = paragraphs(text);
    bool anyGlyph = false;
    for (const Paragraph& p : paras) anyGlyph = anyGlyph || !p.empty();
    // Text with no drawable glyph, or a box whose width or height is not positive or is NaN, gives
    // an empty block.
    if (!anyGlyph || !(width > 0) || !(height > 0)) return block;

    const auto breakingAt = [&](double s) {
        block.size = s;
        wrap(paras, width * 1000.0 / s, true, block.lines);
        block.clipped = blockHeight(block.lines.size()) * s / 1000.0 > height + kTolerance;
        for (const TextLine& line : block.lines)
            block.clipped = block.clipped || line.width * s / 1000.0 > width + kTolerance;
        return block;
    };
    if (size > 0) return breakingAt(size);

    // hi is the size at which one line fills the height, e.g. 20 points over 1100 units gives
    // 18.18.
    double hi = floorTo100th(height * 1000.0 / (font_.ascent() - font_.descent()));
    double lo = kMinimumSize;
    std::vector<TextLine> lines;
    // If even the minimum size needs broken words or too many lines, the text is broken at that
    // size and may be flagged as clipped.
    if (hi < lo || !fits(paras, width, height, lo, lines)) return breakingAt(kMinimumSize);
    if (!fits(paras, width, height, hi, lines)) {
        // More text lines never come from a smaller size, so the fit is
        // monotonic and a bisection finds the largest size.
        for (int step = 0; step < kSearchSteps && hi - lo > 0.005; ++step) {
            const double mid = (lo + hi) / 2;
            (fits(paras, width, height, mid, lines) ? lo : hi) = mid;
        }
        hi = floorTo100th(lo) < kMinimumSize ? kMinimumSize : floorTo100th(lo);
        // Runs again at the final size, because lines holds the result for the last midpoint,
        // which is not necessarily this size.
        fits(paras, width, height, hi, lines);
    }
    block.size = hi;
    block.lines = std::move(lines);
    return block;
}

}  // namespace zv::host
