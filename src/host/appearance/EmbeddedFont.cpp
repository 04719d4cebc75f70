/*
 * Turns the glyphs a text layout used into an embedded font subset and the PDF objects around it.
 * use() gathers each placed glyph with the character it came from. build() first runs subset(),
 * which has HarfBuzz cut the font down and records each used glyph's new id in newGlyph_; only
 * then does it write the width array, the ToUnicode CMap and the descriptor, CID and Type0
 * dictionaries, all of which read newGlyph_. hex() reads newGlyph_ too, so it gives real ids only
 * after build(). HarfBuzz failures surface as HostError.
 */
#include "host/appearance/EmbeddedFont.h"

#include <hb-subset.h>
#include <hb.h>

#include <cstdio>
#include <memory>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include "host/HostError.h"
#include "host/appearance/FontFace.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

// Deleters so each HarfBuzz handle is destroyed once, whether subset() leaves by return or by a
// throw.
struct BlobFree {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceFree {
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct InputFree {
    void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
struct PlanFree {
    void operator()(hb_subset_plan_t* p) const { hb_subset_plan_destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobFree>;
using Face = std::unique_ptr<hb_face_t, FaceFree>;
using Input = std::unique_ptr<hb_subset_input_t, InputFree>;
using Plan = std::unique_ptr<hb_subset_plan_t, PlanFree>;

// Tables a PDF reader never looks at in an embedded TrueType font.
constexpr const char* kDroppedTables[] = {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "hdmx",
                                          "VDMX", "LTSH", "DSIG", "gasp", "PCLT", "vhea", "vmtx"};

// The low 16 bits of v as four upper-case hex digits, the two-byte code that Identity-H and the
// CMap use; for example 0x2A gives "002A".
std::string hex4(std::uint32_t v) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(v & 0xFFFF));
    return buffer;
}

// A character as UTF-16 hex: one unit below U+10000, otherwise a surrogate pair. For U+1F600, v is
// 0xF600, giving D83D (0xD800 + 0x3D) and DE00 (0xDC00 + 0x200).
std::string utf16Hex(char32_t c) {
    if (c < 0x10000) return hex4(c);
    const char32_t v = c - 0x10000;
    return hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
}

// Deflates data through a qpdf pipeline and stores the compressed bytes as a new stream's data
// with /FlateDecode as its filter, so readers inflate it; the null argument leaves it without
// decode parameters.
QPDFObjectHandle flateStream(QPDF& qpdf, const std::string& data) {
    Pl_Buffer buffer("compressed");
    Pl_Flate flate("deflate", &buffer, Pl_Flate::a_deflate);
    flate.writeString(data);
    flate.finish();
    std::shared_ptr<Buffer> bytes = buffer.getBufferSharedPointer();
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&qpdf);
    stream.replaceStreamData(std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()),
                             QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    return stream;
}

}  // namespace

EmbeddedFont::EmbeddedFont(const FontFace& font) : font_(font) {}

// Records every glyph of every line with the character it came from. emplace keeps the first
// character noted for a glyph, so a second character drawn with the same glyph does not replace
// it.
void EmbeddedFont::use(const TextBlock& block) {
    for (const TextLine& line : block.lines)
        for (const PlacedGlyph& g : line.glyphs) used_.emplace(g.glyph, g.code);
}

std::string EmbeddedFont::subset() {
    // The blob reads the font's bytes in place (read-only, no copy), so font_ must outlive every
    // HarfBuzz object built from it here; all of them are freed before subset() returns.
    Blob blob(hb_blob_create(font_.bytes().data(), static_cast<unsigned>(font_.bytes().size()), HB_MEMORY_MODE_READONLY,
                             nullptr, nullptr));
    Face face(hb_face_create(blob.get(), static_cast<unsigned>(font_.source().faceIndex)));
    Input input(hb_subset_input_create_or_fail());
    if (!input) throw HostError(Zarvena::win::ERROR_NOT_ENOUGH_MEMORY, "cannot start a font subset");
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    // Glyph 0, the missing glyph, is always kept, so the subset has a valid first glyph.
    hb_set_add(glyphs, 0);
    for (const auto& [glyph, code] : used_) {
        hb_set_add(glyphs, glyph);
        // A character enters the subset's character map only when the full font maps it to this
        // very glyph. Glyphs reached any other way are kept by id alone, which suffices because
        // the content shows glyph ids.
        if (font_.glyph(code) == glyph) hb_set_add(unicodes, code);
    }
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : kDroppedTables) hb_set_add(dropped, hb_tag_from_string(tag, -1));
    // Readers rasterise embedded fonts unhinted or autohinted: the hinting
    // programs would only add size.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING);

    // The plan is made before it is executed so its old-to-new glyph mapping can be read. Every
    // used glyph must appear in that mapping; otherwise the call throws rather than drawing the
    // wrong glyph.
    Plan plan(hb_subset_plan_create_or_fail(face.get(), input.get()));
    if (!plan) throw HostError(Zarvena::win::ERROR_INVALID_DATA, "cannot subset " + font_.source().file.string());
    const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    for (const auto& [glyph, code] : used_) {
        const hb_codepoint_t mapped = hb_map_get(mapping, glyph);
        if (mapped == HB_MAP_VALUE_INVALID)
            throw HostError(Zarvena::win::ERROR_INVALID_DATA, "the font subset lost a glyph");
        newGlyph_[glyph] = mapped;
    }
    // Executing the plan builds the subset face; its bytes are copied out of the blob into the
    // returned string before the blob is freed.
    Face result(hb_subset_plan_execute_or_fail(plan.get()));
    if (!result) throw HostError(Zarvena::win::ERROR_INVALID_DATA, "cannot subset " + font_.source().file.string());
    Blob out(hb_face_reference_blob(result.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(out.get(), &length);
    if (data == nullptr || length == 0) throw HostError(Zarvena::win::ERROR_INVALID_DATA, "the font subset is empty");
    return std::string(data, length);
}

QPDFObjectHandle EmbeddedFont::widths() const {
    // The subset numbers its glyphs in the order of the full font's, so the
    // used glyphs come out as runs of consecutive ids.
    QPDFObjectHandle w = QPDFObjectHandle::newArray();
    QPDFObjectHandle run;
    std::uint32_t next = 0;
    for (const auto& [glyph, code] : used_) {
        const std::uint32_t cid = newGlyph_.at(glyph);
        // A new run starts at the first glyph and wherever ids stop being consecutive. For subset
        // ids 3, 4, 5 and 9 the array becomes [3 [w3 w4 w5] 9 [w9]]: a first CID, then the widths
        // from it on.
        if (!run.isArray() || cid != next) {
            if (run.isArray()) w.appendItem(run);
            w.appendItem(QPDFObjectHandle::newInteger(cid));
            run = QPDFObjectHandle::newArray();
        }
        // Widths are looked up by the full font's own glyph id, in thousandths of the font size as
        // FontFace gives them.
        run.appendItem(QPDFObjectHandle::newInteger(font_.width(glyph)));
        next = cid + 1;
    }
    if (run.isArray()) w.appendItem(run);
    return w;
}

std::string EmbeddedFont::toUnicode() const {
    std::string out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // At most 100 entries per block, as the CMap format asks.
    std::vector<std::string> entries;
    // One bfchar entry per used glyph, mapping its two-byte subset id to its character's UTF-16;
    // .at() throws if subset() has not run.
    for (const auto& [glyph, code] : used_)
        entries.push_back("<" + hex4(newGlyph_.at(glyph)) + "> <" + utf16Hex(code) + ">\n");
    // Blocks of at most 100 entries: 250 entries give blocks of 100, 100 and 50, and with no
    // glyphs no block is written.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        out += std::to_string(n) + " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) out += entries[k];
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMapResource defineresource pop\nend\nend\n";
    return out;
}

// Six capital letters naming this subset: the same glyphs of the same font
// give the same tag.
std::string EmbeddedFont::tag() const {
    // Each byte of the PostScript name, then each used glyph id in ascending order, is folded into
    // h by xor and multiply. The characters play no part, only the glyphs.
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (char c : font_.postscriptName()) mix(static_cast<unsigned char>(c));
    for (const auto& [glyph, code] : used_) mix(glyph);
    std::string out;
    // h is read out as six base-26 digits, lowest first, each one becoming a letter from A to Z.
    for (int i = 0; i < 6; ++i) {
        out += static_cast<char>('A' + h % 26);
        h /= 26;
    }
    return out;
}

QPDFObjectHandle EmbeddedFont::build(QPDF& qpdf) {
    // subset() must run first, because it fills newGlyph_, which widths(), toUnicode() and hex()
    // read.
    program_ = subset();
    // The name has the form TAG+PostScriptName, which marks the font as a subset.
    const std::string baseName = "/" + tag() + "+" + font_.postscriptName();

    QPDFObjectHandle file = flateStream(qpdf, program_);
    // /Length1 is the font program's size before compression.
    file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(program_.size())));

    QPDFObjectHandle descriptor = QPDFObjectHandle::newDictionary();
    descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(baseName));
    // Symbolic: the glyphs are reached by id, not through a standard encoding.
    int flags = 4;
    // Adds the fixed-pitch and italic bits of the PDF font flags beside the symbolic one.
    if (font_.fixedPitch()) flags |= 1;
    if (font_.italic()) flags |= 64;
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(flags));
    QPDFObjectHandle bbox = QPDFObjectHandle::newArray();
    for (int i = 0; i < 4; ++i) bbox.appendItem(QPDFObjectHandle::newInteger(font_.bbox()[i]));
    descriptor.replaceKey("/FontBBox", bbox);
    descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(font_.italicAngle()));
    descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(font_.ascent()));
    descriptor.replaceKey("/Descent", QPDFObjectHandle::newInteger(font_.descent()));
    descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(font_.capHeight()));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(font_.bold() ? 140 : 80));
    descriptor.replaceKey("/FontFile2", file);
    // Made indirect, so the CID font below holds a reference to it.
    descriptor = qpdf.makeIndirectObject(descriptor);

    QPDFObjectHandle cidFont = QPDFObjectHandle::newDictionary();
    cidFont.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    cidFont.replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType2"));
    cidFont.replaceKey("/BaseFont", QPDFObjectHandle::newName(baseName));
    cidFont.replaceKey("/CIDSystemInfo",
                       QPDFObjectHandle::parse("<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"));
    cidFont.replaceKey("/FontDescriptor", descriptor);
    // /DW, the width of any CID absent from /W, is the full font's missing-glyph width.
    cidFont.replaceKey("/DW", QPDFObjectHandle::newInteger(font_.width(0)));
    cidFont.replaceKey("/W", widths());
    // Identity works because the CIDs that hex() writes are the subset's own glyph ids.
    cidFont.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
    cidFont = qpdf.makeIndirectObject(cidFont);

    QPDFObjectHandle type0 = QPDFObjectHandle::newDictionary();
    type0.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    type0.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
    type0.replaceKey("/BaseFont", QPDFObjectHandle::newName(baseName));
    // Identity-H reads each two bytes of a shown string as one CID, matching the four hex digits
    // hex() writes per glyph.
    type0.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
    type0.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cidFont}));
    // The ToUnicode CMap is compressed like the font program.
    type0.replaceKey("/ToUnicode", flateStream(qpdf, toUnicode()));
    return qpdf.makeIndirectObject(type0);
}

// A glyph not noted with use(), or one asked for before build(), is written as 0, which readers
// draw as the missing glyph.
std::string EmbeddedFont::hex(const TextLine& line) const {
    std::string out = "<";
    for (const PlacedGlyph& g : line.glyphs) {
        const auto it = newGlyph_.find(g.glyph);
        out += hex4(it != newGlyph_.end() ? it->second : 0);
    }
    return out + ">";
}

}  // namespace zv::host
