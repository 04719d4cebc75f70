/*
 * Builds the PDF form XObjects of signature appearances with qpdf. layout draws a chain of entries
 * into one form; each entry is either content operators from the caller or text set in one
 * embedded font. wrapLayered puts a content stream into a layered form, with an n0 placeholder and
 * the content as n2, and draws it scaled and turned inside an outer form with an optional
 * background and border. blank makes an empty form of a given size. Every form goes through form,
 * which calls reserveObjectNumbers before making the stream, and every number written into content
 * comes from num.
 */
#include "host/appearance/AppearanceService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/appearance/EmbeddedFont.h"
#include "host/appearance/FontFace.h"
#include "host/appearance/FontLocator.h"
#include "host/appearance/TextLayout.h"
#include "host/document/PdfDocument.h"
#include "host/plugins/CosObject.h"
#include "host/plugins/HostText.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

namespace win = Zarvena::win;

// Bounds how many entries of the chain are followed, so a chain that loops back on itself ends in
// an error instead of running forever.
constexpr int kMaxEntries = 1000;
constexpr const char* kFontResource = "/F1";

struct Box {
    double left = 0, bottom = 0, right = 0, top = 0;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
};

// Four decimals, with trailing zeros and a bare point trimmed: 1.5 gives "1.5" and 2 gives "2",
// while -0.00001 prints "-0.0000", trims to "-0" and becomes "0".
std::string num(double v) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    std::string s = buffer;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// Sixteen fractional bits: 65536 is 1.0 and 98304 is 1.5.
double fromFixed(ZvFixed v) { return v / 65536.0; }

// Boxes come as left, top, right, bottom; one given the other way round
// means the same rectangle.
Box boxOf(const ZvFixedRect& r) {
    return {fromFixed(std::min(r.left, r.right)), fromFixed(std::min(r.top, r.bottom)),
            fromFixed(std::max(r.left, r.right)), fromFixed(std::max(r.top, r.bottom))};
}

QPDFObjectHandle rectArray(const Box& b) {
    QPDFObjectHandle a = QPDFObjectHandle::newArray();
    // PDF rectangle order is left, bottom, right, top, each written as a real with four decimal
    // places.
    for (double v : {b.left, b.bottom, b.right, b.top}) a.appendItem(QPDFObjectHandle::newReal(v, 4));
    return a;
}

// The identity matrix keeps the bounding box in the form's own space; a resources handle that is
// not a dictionary is replaced by an empty one.
QPDFObjectHandle form(PdfDocument& document, const std::string& content, const Box& bbox, QPDFObjectHandle resources) {
    document.reserveObjectNumbers();
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&document.qpdf(), content);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/FormType", QPDFObjectHandle::newInteger(1));
    dict.replaceKey("/BBox", rectArray(bbox));
    dict.replaceKey("/Matrix", QPDFObjectHandle::parse("[1 0 0 1 0 0]"));
    dict.replaceKey("/Resources", resources.isDictionary() ? resources : QPDFObjectHandle::newDictionary());
    return stream;
}

QPDFObjectHandle xobjects(std::initializer_list<std::pair<const char*, QPDFObjectHandle>> entries) {
    QPDFObjectHandle objects = QPDFObjectHandle::newDictionary();
    for (const auto& [name, object] : entries) objects.replaceKey(name, object);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", objects);
    return resources;
}

std::string clipTo(const Box& b) {
    // Clips to the box without painting it: a box from 10,20 to 110,70 gives "10 20 100 50 re W
    // n".
    return num(b.left) + ' ' + num(b.bottom) + ' ' + num(b.width()) + ' ' + num(b.height()) + " re W n\n";
}

// A stream entry's operators go inline into the layout's content, so they
// must leave the graphics state and text object stack as they found them.
bool operatorsNest(const std::string& operators) {
    auto input = std::make_shared<BufferInputSource>("stream entry", operators);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    // saved counts open q operators and inText marks an open BT; at the end of input both must be
    // closed again.
    int saved = 0;
    bool inText = false;
    for (;;) {
        const QPDFTokenizer::Token token = tokenizer.readToken(input, "stream entry", true);
        switch (token.getType()) {
            case QPDFTokenizer::tt_eof:
                return saved == 0 && !inText;
            case QPDFTokenizer::tt_bad:
                return false;
            case QPDFTokenizer::tt_word: {
                const std::string& op = token.getValue();
                if (op == "q") {
                    ++saved;
                } else if (op == "Q") {
                    // A Q with no open q, a BT inside BT, or an ET outside BT fails at once.
                    if (--saved < 0) return false;
                } else if (op == "BT") {
                    if (inText) return false;
                    inText = true;
                } else if (op == "ET") {
                    if (!inText) return false;
                    inText = false;
                } else if (op == "ID") {
                    // Inline image data after ID is binary, so the tokenizer is told to pass over
                    // it instead of reading it as operators.
                    tokenizer.expectInlineImage(input);
                }
                break;
            }
            default:
                break;
        }
    }
}

std::string streamEntry(PdfDocument& document, const ZvObj& entry, const Box& b) {
    QPDFObjectHandle stream = entry.handle;
    // Only a stream belonging to this same document is accepted.
    if (entry.document != &document || !stream.isStream())
        throw HostError(win::ERROR_INVALID_PARAMETER, "a stream entry is not a stream of this document");
    // Data is decoded through qpdf's generalized filters, so the operators are checked and copied
    // as plain content text.
    std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    std::string operators(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    if (!operatorsNest(operators))
        throw HostError(win::ERROR_INVALID_DATA, "a stream entry's q/Q or BT/ET operators do not nest");
    // Wrapped in q/Q, clipped to the box and shifted so that the operators' origin is the box's
    // lower-left corner; the newline before Q keeps a final operator apart from it.
    return "q\n" + clipTo(b) + "1 0 0 1 " + num(b.left) + ' ' + num(b.bottom) + " cm\n" + operators + "\nQ\n";
}

std::string textEntry(const TextBlock& block, const Box& b, const EmbeddedFont& font, const FontFace& face) {
    const double s = block.size;
    std::string out = "q\n" + clipTo(b) + "BT\n" + kFontResource + ' ' + num(s) + " Tf\n0 g\n";
    // Metrics are in thousandths of the font size: at size 10 with ascent 800, the first baseline
    // sits 8 points below the box top, and each next line moves down lineHeight * 10 / 1000.
    double baseline = b.top - face.ascent() * s / 1000.0;
    for (const TextLine& line : block.lines) {
        // Lines wholly below the box would be clipped away: not written.
        if (baseline + face.ascent() * s / 1000.0 < b.bottom) break;
        // An empty line writes nothing but still advances the baseline, so blank lines keep their
        // space.
        if (!line.glyphs.empty())
            out += "1 0 0 1 " + num(b.left) + ' ' + num(baseline) + " Tm " + font.hex(line) + " Tj\n";
        baseline -= face.lineHeight() * s / 1000.0;
    }
    return out + "ET\nQ\n";
}

struct Entry {
    Box box;
    const ZvLayoutEntry* source = nullptr;
    TextBlock block;
};

// The named font, unless it lacks characters of the texts that the fallback
// has: then the fallback for all texts, so one text never mixes two fonts.
std::unique_ptr<FontFace> chooseFont(const std::string& name, const std::vector<Entry>& entries) {
    const FontSource source = FontLocator::locate(name);
    std::unique_ptr<FontFace> face = FontFace::load(source);
    // When the locator already answered with the fallback, there is no other font to compare.
    if (source.fallback) return face;
    std::size_t missing = 0;
    TextLayout named(*face);
    // Only text entries are counted; stream entries carry no text.
    for (const Entry& e : entries)
        if (e.source->text != nullptr) missing += named.missing(e.source->text->text);
    if (missing == 0) return face;
    std::unique_ptr<FontFace> fallback = FontFace::load(FontLocator::fallback());
    std::size_t fallbackMissing = 0;
    TextLayout other(*fallback);
    for (const Entry& e : entries)
        if (e.source->text != nullptr) fallbackMissing += other.missing(e.source->text->text);
    // The fallback is chosen only when it lacks strictly fewer characters; a tie keeps the named
    // font.
    return fallbackMissing < missing ? std::move(fallback) : std::move(face);
}

// NaN or infinite components become 0, and all others are clamped into 0..1.
double clamp01(float v) { return std::isfinite(v) ? std::clamp(static_cast<double>(v), 0.0, 1.0) : 0.0; }

std::string rgb(const float c[3]) { return num(clamp01(c[0])) + ' ' + num(clamp01(c[1])) + ' ' + num(clamp01(c[2])); }

}  // namespace

QPDFObjectHandle AppearanceService::layout(PdfDocument& document, const std::string& fontName,
                                           const ZvLayoutEntry* first, const ZvFixedRect& box) {
    document.reserveObjectNumbers();
    std::vector<Entry> entries;
    bool anyText = false;
    for (const ZvLayoutEntry* e = first; e != nullptr; e = e->next) {
        // Reaching the cap means the next pointers did not end within 1000 entries.
        if (entries.size() >= kMaxEntries) throw HostError(win::ERROR_INVALID_DATA, "the layout chain does not end");
        Entry entry{boxOf(e->box), e, {}};
        // Nothing fits a box without area; such an entry draws nothing.
        if (!(entry.box.width() > 0) || !(entry.box.height() > 0)) continue;
        // An entry with neither a stream nor non-empty text has nothing to draw and is dropped.
        if (e->stream == nullptr && (e->text == nullptr || e->text->text.empty())) continue;
        // A font is loaded only if some kept entry is text.
        anyText = anyText || e->stream == nullptr;
        entries.push_back(entry);
    }

    std::unique_ptr<FontFace> face;
    std::optional<EmbeddedFont> font;
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    // A full ProcSet, which also lets a caller that adds a picture find it.
    resources.replaceKey("/ProcSet", QPDFObjectHandle::parse("[/PDF /Text /ImageB /ImageC /ImageI]"));
    if (anyText) {
        face = chooseFont(fontName, entries);
        font.emplace(*face);
        const TextLayout layout(*face);
        for (Entry& e : entries) {
            if (e.source->stream != nullptr) continue;
            // Each text is laid into its own box at its own size, converted from fixed point, and
            // the laid block is passed to the embedded font through use.
            e.block = layout.lay(e.source->text->text, e.box.width(), e.box.height(), fromFixed(e.source->fontSize));
            font->use(e.block);
        }
        // When no glyph was used, no /Font entry is added to the resources.
        if (!font->empty()) {
            QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
            fonts.replaceKey(kFontResource, font->build(document.qpdf()));
            resources.replaceKey("/Font", fonts);
        }
    }

    std::string content;
    // Entries are drawn in chain order; a text entry whose layout gave no lines writes nothing.
    for (const Entry& e : entries) {
        if (e.source->stream != nullptr)
            content += streamEntry(document, *e.source->stream, e.box);
        else if (!e.block.lines.empty())
            content += textEntry(e.block, e.box, *font, *face);
    }
    // The form's bounding box is the whole appearance box given by the caller, not the area the
    // entries cover.
    return form(document, content, boxOf(box), resources);
}

QPDFObjectHandle AppearanceService::wrapLayered(PdfDocument& document, const LayeredRequest& request) {
    QPDFObjectHandle content = request.content;
    if (!content.isStream()) throw HostError(win::ERROR_INVALID_PARAMETER, "no appearance content");
    QPDFObjectHandle bbox = content.getDict().getKey("/BBox");
    std::vector<double> v;
    // Only numeric items of /BBox are collected, and anything other than exactly four of them is
    // refused.
    for (int i = 0; bbox.isArray() && i < bbox.getArrayNItems(); ++i)
        if (bbox.getArrayItem(i).isNumber()) v.push_back(bbox.getArrayItem(i).getNumericValue());
    if (v.size() != 4) throw HostError(win::ERROR_INVALID_PARAMETER, "the appearance content has no bounding box");
    // Normalized so that left is at most right and bottom at most top, whichever way the box was
    // written.
    const Box inner{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};

    // Folds any integer into 0..359, so -90 becomes 270 and 450 becomes 90.
    const int rotation = ((request.rotation % 360) + 360) % 360;
    if (rotation % 90 != 0) throw HostError(win::ERROR_INVALID_PARAMETER, "rotation must be a multiple of 90");
    const bool quarter = rotation == 90 || rotation == 270;
    // Turned a quarter, the content's width runs along the field's height.
    const double cw = quarter ? inner.height() : inner.width();
    const double ch = quarter ? inner.width() : inner.height();
    // A width or height that is not positive defaults to the content's size after turning, which
    // gives a scale of 1; a content side of no extent also keeps a scale of 1.
    const double width = request.width > 0 ? request.width : cw;
    const double height = request.height > 0 ? request.height : ch;
    const double sx = cw > 0 ? width / cw : 1;
    const double sy = ch > 0 ? height / ch : 1;
    // The matrix that turns the content clockwise and puts its box onto the
    // field's, corner to corner.
    double m[6] = {sx, 0, 0, sy, -inner.left * sx, -inner.bottom * sy};
    // Example for 90: a content box of 0 0 100 50 at default size gives cw 50, ch 100, sx = sy = 1
    // and m = [0 -1 1 0 0 100]. That maps (100, 0) to (0, 0) and (0, 50) to (50, 100), so the
    // content's top edge lands on the field's right side.
    switch (rotation) {
        case 90:
            m[0] = 0;
            m[1] = -sy;
            m[2] = sx;
            m[3] = 0;
            m[4] = -inner.bottom * sx;
            m[5] = inner.right * sy;
            break;
        case 180:
            m[0] = -sx;
            m[3] = -sy;
            m[4] = inner.right * sx;
            m[5] = inner.top * sy;
            break;
        case 270:
            m[0] = 0;
            m[1] = sy;
            m[2] = -sx;
            m[3] = 0;
            m[4] = inner.top * sx;
            m[5] = -inner.left * sy;
            break;
        default:
            break;
    }

    // n0 holds only a comment line and acts as an empty layer; frm draws it and then the caller's
    // content as n2, each inside its own q/Q and both over the content's box.
    QPDFObjectHandle n0 = form(document, "% DSBlank\n", inner, QPDFObjectHandle::newDictionary());
    QPDFObjectHandle frm = form(document, "q 1 0 0 1 0 0 cm /n0 Do Q\nq 1 0 0 1 0 0 cm /n2 Do Q\n", inner,
                                xobjects({{"/n0", n0}, {"/n2", content}}));

    const Box field{0, 0, width, height};
    std::string outer;
    // The background fills the whole field first.
    if (request.colors.hasBackgroundColor)
        outer += "q " + rgb(request.colors.background) + " rg 0 0 " + num(width) + ' ' + num(height) + " re f Q\n";
    // The border is at most half the field's smaller side, and a non-finite width draws none. A
    // width of 4 on a 100 by 50 field strokes the rectangle 2 2 96 46, so the line stays inside
    // the field.
    const double line =
        std::isfinite(request.border.width) ? std::min<double>({request.border.width, width / 2, height / 2}) : 0;
    if (request.colors.hasBorderColor && line > 0)
        outer += "q " + num(line) + " w " + rgb(request.colors.border) + " RG " + num(line / 2) + ' ' + num(line / 2) +
                 ' ' + num(width - line) + ' ' + num(height - line) + " re S Q\n";
    // Drawn last through the turning and scaling matrix, the layered form sits above the
    // background and the border.
    outer += "q ";
    for (double x : m) outer += num(x) + ' ';
    outer += "cm /FRM Do Q\n";
    return form(document, outer, field, xobjects({{"/FRM", frm}}));
}

QPDFObjectHandle AppearanceService::blank(PdfDocument& document, double width, double height) {
    // Negative sizes become 0, giving an empty form with a zero-sized box.
    return form(document, "", Box{0, 0, std::max(0.0, width), std::max(0.0, height)},
                QPDFObjectHandle::newDictionary());
}

}  // namespace zv::host
