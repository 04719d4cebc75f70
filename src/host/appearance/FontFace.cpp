/*
 * Loads a font file whole into memory and opens it with FreeType to read the metrics a PDF font
 * needs, each scaled to thousandths of the em. load() refuses a file that is empty, larger than 64
 * MiB, unreadable, not an sfnt with glyf outlines, or without a Unicode character map. The bytes
 * stay in the object for FreeType and for the subsetter. After loading, glyph() and width() query
 * the open face, and width() caches each advance.
 */
#include "host/appearance/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_ADVANCES_H

#include <cmath>
#include <fstream>
#include <iterator>

#include "host/HostError.h"
#include "zvlib/WinError.h"

namespace zv::host {

namespace {

// No font we would embed comes near this; a larger file is not read whole.
constexpr std::uintmax_t kMaxFontFile = 64u << 20;

struct LibraryFree {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceFree {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};

// A size error, an empty file and a file above the limit are all reported as a missing file; the
// bytes are read only after the size check passes.
std::string readFont(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size == 0 || size > kMaxFontFile)
        throw HostError(Zarvena::win::ERROR_FILE_NOT_FOUND, "cannot read the font file " + file.string());
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reaching eof is the normal end of the read; any other bad state means the read failed.
    if (!in.good() && !in.eof()) throw HostError(Zarvena::win::ERROR_READ_FAULT, "cannot read " + file.string());
    return bytes;
}

// Keeps printable ASCII other than space, PDF delimiters and '#', up to 100 characters, so the
// name needs no escaping; "My Font(1)" gives "MyFont1". A null name, or one with nothing left,
// gives "Font".
std::string pdfNameSafe(const char* name) {
    std::string out;
    for (const char* p = name; p != nullptr && *p != '\0' && out.size() < 100; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c > 0x20 && c < 0x7F &&
            std::string_view("()<>[]{}/%#").find(static_cast<char>(c)) == std::string_view::npos)
            out += static_cast<char>(c);
    }
    return out.empty() ? "Font" : out;
}

}  // namespace

// Members in this order: the face goes before its library.
struct FontFace::FreeType {
    std::unique_ptr<FT_LibraryRec_, LibraryFree> library;
    std::unique_ptr<FT_FaceRec_, FaceFree> face;
};

// An empty type private to FontFace: the constructor is public so make_unique can call it, but
// only members can name Key.
struct FontFace::Key {};

FontFace::FontFace(const Key&) {}
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::load(const FontSource& source) {
    auto font = std::make_unique<FontFace>(Key{});
    font->source_ = source;
    // bytes_ lives as long as the face, because FreeType's memory face reads from this buffer
    // without copying it.
    font->bytes_ = readFont(source.file);
    font->ft_ = std::make_unique<FreeType>();

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw HostError(Zarvena::win::ERROR_NOT_ENOUGH_MEMORY, "FreeType did not start");
    font->ft_->library.reset(library);
    FT_Face face = nullptr;
    const auto* data = reinterpret_cast<const FT_Byte*>(font->bytes_.data());
    const auto invalid = [&](const std::string& why) {
        return HostError(Zarvena::win::ERROR_INVALID_DATA, source.file.string() + ": " + why);
    };
    if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(font->bytes_.size()), source.faceIndex, &face) != 0)
        throw invalid("not a font FreeType can read");
    font->ft_->face.reset(face);
    FT_ULong glyfLength = 0;
    // Asking for the glyf table's length with a null buffer tests that the outlines are TrueType
    // ones; a font without a glyf table is refused.
    if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyfLength) != 0)
        throw invalid("not a font with TrueType outlines");
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) throw invalid("the font has no Unicode character map");
    // Checked because every scaled metric divides by it.
    if (face->units_per_EM == 0) throw invalid("the font has no units per em");

    font->unitsPerEm_ = face->units_per_EM;
    // Converts font units to thousandths of the em, rounded: with 2048 units per em, an ascender
    // of 1854 gives 905.
    const auto scaled = [&](long v) { return static_cast<int>(std::lround(v * 1000.0 / face->units_per_EM)); };
    font->ascent_ = scaled(face->ascender);
    font->descent_ = scaled(face->descender);
    font->lineHeight_ = scaled(face->height);
    // The line height is raised to at least ascent minus descent when the face's own height is
    // smaller.
    if (font->lineHeight_ < font->ascent_ - font->descent_) font->lineHeight_ = font->ascent_ - font->descent_;
    font->bbox_[0] = scaled(face->bbox.xMin);
    font->bbox_[1] = scaled(face->bbox.yMin);
    font->bbox_[2] = scaled(face->bbox.xMax);
    font->bbox_[3] = scaled(face->bbox.yMax);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Cap height comes from OS/2 version 2 or later when it is positive; otherwise it is 70% of
    // the ascent, so an ascent of 905 gives 633.
    font->capHeight_ =
        os2 != nullptr && os2->version >= 2 && os2->sCapHeight > 0 ? scaled(os2->sCapHeight) : font->ascent_ * 7 / 10;
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    // italicAngle is 16.16 fixed point; dividing by 65536 keeps whole degrees, truncated toward
    // zero.
    font->italicAngle_ = post != nullptr ? static_cast<int>(post->italicAngle / 65536) : 0;
    font->fixedPitch_ = FT_IS_FIXED_WIDTH(face);
    font->italic_ = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    font->bold_ = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    font->postscriptName_ = pdfNameSafe(FT_Get_Postscript_Name(face));
    return font;
}

std::uint32_t FontFace::glyph(char32_t c) const { return FT_Get_Char_Index(ft_->face.get(), c); }

// Answers from the cache when it can; the cache is mutable so this const query can fill it.
int FontFace::width(std::uint32_t glyph) const {
    if (auto it = widths_.find(glyph); it != widths_.end()) return it->second;
    FT_Fixed advance = 0;
    // NO_SCALE gives the advance in font units, so 1139 units at 2048 per em give 556. A glyph
    // FreeType cannot measure gets width 0, which is cached like any other.
    if (FT_Get_Advance(ft_->face.get(), glyph, FT_LOAD_NO_SCALE, &advance) != 0) advance = 0;
    const int w = static_cast<int>(std::lround(advance * 1000.0 / unitsPerEm_));
    widths_.emplace(glyph, w);
    return w;
}

}  // namespace zv::host
