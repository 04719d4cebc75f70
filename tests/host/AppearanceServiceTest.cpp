// The appearance service: fonts found and measured, text set in boxes,
// subsets embedded, and the statutory stamp, a custom layout and bad input
// drawn as the plug-in asks, looked at through poppler, MuPDF and qpdf.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <qpdf/Buffer.hh>

#include "AppearanceFixture.h"
#include "host/appearance/EmbeddedFont.h"
#include "host/appearance/FontFace.h"
#include "host/appearance/FontLocator.h"
#include "host/appearance/TextLayout.h"

using namespace hosttest;
using zv::host::FontFace;
using zv::host::FontLocator;
using zv::host::TextBlock;
using zv::host::TextLayout;

namespace {

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    // Each parameterised case is named after its own name field, which gtest requires to be unique
    // and made of letters, digits and underscores.
    return param.param.name;
}

// ------------------------------------------------------------------ fonts

struct FontCase {
    const char* name;
    const char* file;  // the file found
    // Whether the locator reports that it fell back because no font matched the name.
    bool fallback;
};

class FontLocation : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontLocation, FindsTheNamedFontOrTheFallback) {
    const auto& c = GetParam();
    const zv::host::FontSource source = FontLocator::locate(c.name);
    EXPECT_EQ(source.file.filename().string(), c.file) << c.name;
    EXPECT_EQ(source.fallback, c.fallback) << c.name;
}

// Base-14 names and common aliases map to Liberation faces, and a suffix after '-' or ',' selects
// the style. An empty name gives the sans face. An unknown name falls back to DejaVu Sans and
// keeps the requested bold.
INSTANTIATE_TEST_SUITE_P(Names, FontLocation,
                         ::testing::Values(FontCase{"Helvetica", "LiberationSans-Regular.ttf", false},
                                           FontCase{"", "LiberationSans-Regular.ttf", false},
                                           FontCase{"Helvetica-BoldOblique", "LiberationSans-BoldItalic.ttf", false},
                                           FontCase{"Arial,Bold", "LiberationSans-Bold.ttf", false},
                                           FontCase{"Times-Roman", "LiberationSerif-Regular.ttf", false},
                                           FontCase{"Times New Roman", "LiberationSerif-Regular.ttf", false},
                                           FontCase{"Courier", "LiberationMono-Regular.ttf", false},
                                           FontCase{"DejaVu Serif", "DejaVuSerif.ttf", false},
                                           FontCase{"NoSuchFont", "DejaVuSans.ttf", true},
                                           FontCase{"NoSuchFont-Bold", "DejaVuSans-Bold.ttf", true}));

class Layout : public ::testing::Test {
protected:
    // The Helvetica face is loaded once for the whole suite and released after it.
    static void SetUpTestSuite() { font_ = FontFace::load(FontLocator::locate("Helvetica")); }
    static void TearDownTestSuite() { font_.reset(); }
    static std::u16string lineText(const zv::host::TextLine& line) {
        // The line is rebuilt from its glyphs' character codes, not their glyph ids.
        std::u16string out;
        for (const auto& g : line.glyphs) out += static_cast<char16_t>(g.code);
        return out;
    }
    static std::vector<std::u16string> texts(const TextBlock& block) {
        std::vector<std::u16string> out;
        for (const auto& line : block.lines) out.push_back(lineText(line));
        return out;
    }
    static double wordWidth(std::u16string_view word) {
        // Widths are in thousandths of an em, the unit the layout uses: width * size / 1000 gives
        // points.
        double w = 0;
        for (char16_t c : word) w += font_->width(font_->glyph(c));
        return w;
    }
    static std::unique_ptr<FontFace> font_;
};
std::unique_ptr<FontFace> Layout::font_;

TEST_F(Layout, LiberationSansHasHelveticaWidths) {
    // Helvetica's own widths (its AFM): the layout measures what a reader
    // expecting Helvetica would.
    EXPECT_EQ(font_->width(font_->glyph(U'H')), 722);
    EXPECT_EQ(font_->width(font_->glyph(U'e')), 556);
    EXPECT_EQ(font_->width(font_->glyph(U' ')), 278);
    // A nonzero glyph id for Ж means the face covers Cyrillic, since id 0 is the missing glyph.
    EXPECT_NE(font_->glyph(U'Ж'), 0u);
}

TEST_F(Layout, LineFeedsAndWidthBreakLines) {
    const TextLayout layout(*font_);
    // 10 points: "word" is 2.00 .. 2.5 em, so two words never share 40 points.
    const TextBlock block = layout.lay(u"   lead word\nword word\r\n\tx", 40, 500, 10);
    // Leading spaces survive on the first line, the space at each break is dropped, \r\n is a
    // single break and the tab shows as a space.
    EXPECT_EQ(texts(block), (std::vector<std::u16string>{u"   lead", u"word", u"word", u"word", u" x"}));
    EXPECT_FALSE(block.clipped);

    const TextBlock narrow = layout.lay(u"WWWWWWWW", 20, 500, 10);  // wider than the box: broken between letters
    EXPECT_GT(narrow.lines.size(), 2u);
    // At size 10, width * 10 / 1000 is the line's width in points.
    for (const auto& line : narrow.lines) EXPECT_LE(line.width * 10 / 1000, 20.0);
}

TEST_F(Layout, AutomaticSizeIsTheLargestThatFits) {
    const TextLayout layout(*font_);
    // The height of one line in font units, from ascent to descent, which the automatic size is
    // fitted to.
    const double glyphHeight = font_->ascent() - font_->descent();
    // Height bound: one short word in a wide box.
    TextBlock block = layout.lay(u"Ab", 1000, 30, 0);
    EXPECT_NEAR(block.size, 30 * 1000 / glyphHeight, 0.011);
    // Width bound: one long word in a tall box.
    block = layout.lay(u"ЭЛЕКТРОННОЙ", 100, 1000, 0);
    EXPECT_NEAR(block.size, 100 * 1000 / wordWidth(u"ЭЛЕКТРОННОЙ"), 0.02);
    ASSERT_EQ(block.lines.size(), 1u);
    // The stamp's heading in its box: two lines, both within it.
    block = layout.lay(u"     ДОКУМЕНТ ПОДПИСАН\nЭЛЕКТРОННОЙ ПОДПИСЬЮ", 140, 30, -1);
    ASSERT_EQ(block.lines.size(), 2u);
    EXPECT_LE(layout.blockHeight(2) * block.size / 1000, 30.0);
    for (const auto& line : block.lines) EXPECT_LE(line.width * block.size / 1000, 140.0);
    EXPECT_GT(block.size, 9.0);
    EXPECT_FALSE(block.clipped);
    // A larger size would need more room than the box has.
    const double bigger = block.size + 0.05;
    const double wider = std::max(block.lines[0].width, block.lines[1].width) * bigger / 1000;
    EXPECT_TRUE(wider > 140 || layout.blockHeight(2) * bigger / 1000 > 30);
}

TEST_F(Layout, TextThatCannotFitIsSetAtTheMinimumAndClipped) {
    const TextLayout layout(*font_);
    std::u16string longText;
    for (int i = 0; i < 600; ++i) longText += u"Подпись ";  // 4800 characters
    const TextBlock block = layout.lay(longText, 180, 34, 0);
    // No size fits, so the floor kMinimumSize is used and the block is marked clipped.
    EXPECT_EQ(block.size, TextLayout::kMinimumSize);
    EXPECT_TRUE(block.clipped);
    // A given size is kept, and overflow is clipped too.
    const TextBlock fixed = layout.lay(u"one\ntwo\nthree", 100, 10, 12);
    EXPECT_EQ(fixed.size, 12);
    EXPECT_EQ(fixed.lines.size(), 3u);
    EXPECT_TRUE(fixed.clipped);
}

TEST_F(Layout, UnknownCharactersShowAsQuestionMarksAndNothingShowsForNothing) {
    const TextLayout layout(*font_);
    // U+4E00 has no glyph in this face and shows as '?'. The control character \x01 is dropped,
    // and missing() counts the one unmapped character.
    const TextBlock block = layout.lay(u"a\u4E00b\x01", 100, 20, 10);
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_EQ(lineText(block.lines[0]), u"a?b");
    EXPECT_EQ(block.lines[0].glyphs[1].glyph, font_->glyph(U'?'));
    EXPECT_EQ(layout.missing(u"a\u4E00b"), 1u);
    // Empty text, a zero-width box and a negative height each give no lines.
    EXPECT_TRUE(layout.lay(u"", 100, 20, 0).lines.empty());
    EXPECT_TRUE(layout.lay(u"text", 0, 20, 0).lines.empty());
    EXPECT_TRUE(layout.lay(u"text", 100, -5, 0).lines.empty());
}

TEST_F(Layout, TheSubsetIsSmallAndKeepsTheWidths) {
    zv::host::EmbeddedFont embedded(*font_);
    const TextLayout layout(*font_);
    const TextBlock block = layout.lay(u"ДОКУМЕНТ ПОДПИСАН Ёж", 500, 50, 10);
    // use() records the glyphs the block needs. build() then embeds only those glyphs.
    embedded.use(block);
    QPDF qpdf;
    qpdf.emptyPDF();
    QPDFObjectHandle type0 = embedded.build(qpdf);
    // Fewer than 20000 bytes shows that only the glyphs used were kept.
    EXPECT_LT(embedded.program().size(), 20000u) << "a subset, not the whole font";
    EXPECT_EQ(type0.getKey("/Encoding").getName(), "/Identity-H");
    QPDFObjectHandle cid = type0.getKey("/DescendantFonts").getArrayItem(0);
    EXPECT_EQ(cid.getKey("/Subtype").getName(), "/CIDFontType2");
    const std::string baseName = cid.getKey("/BaseFont").getName();
    // A subset name has a six-letter tag and '+' before the font name, hence substr(7).
    EXPECT_EQ(baseName.substr(7), "+LiberationSans") << baseName;

    // The subset is a font FreeType reads, with the same glyphs and widths
    // at the ids the content uses.
    Scratch scratch;
    writeFile(scratch / "subset.ttf", embedded.program());
    auto subset = FontFace::load({scratch / "subset.ttf", 0, "", false});
    // hex() writes the line as <...> with four hex digits per glyph, the two-byte codes of
    // Identity-H. The i-th id therefore starts at 1 + 4i.
    const std::string hex = embedded.hex(block.lines[0]);
    for (std::size_t i = 0; i < block.lines[0].glyphs.size(); ++i) {
        const auto& g = block.lines[0].glyphs[i];
        const std::uint32_t id = std::stoul(hex.substr(1 + 4 * i, 4), nullptr, 16);
        // The code shown must be the subset's own glyph id for that character, with the original
        // advance width.
        EXPECT_EQ(subset->glyph(g.code), id);
        EXPECT_EQ(subset->width(id), g.width);
    }
    std::shared_ptr<Buffer> cmap = type0.getKey("/ToUnicode").getStreamData();
    const std::string toUnicode(reinterpret_cast<const char*>(cmap->getBuffer()), cmap->getSize());
    // The ToUnicode CMap maps the first glyph's code back to its character.
    EXPECT_NE(toUnicode.find("<" + hex.substr(1, 4) + "> <0414>"), std::string::npos) << toUnicode;  // Д
}

// ---------------------------------------------------------- the stamp

struct StampCase {
    const char* name;
    float width, height;  // the field
    bool logo;
    int rotate;  // the page's
};

class Stamp : public AppearanceFixture, public ::testing::WithParamInterface<StampCase> {
protected:
    // The displayed field: a quarter-turned page shows it turned.
    fs::path make(const StampCase& c, const std::string& logo, bool upright = false) {
        const bool quarter = c.rotate == 90 || c.rotate == 270;
        // For a quarter turn the content is laid out in the displayed box, c.height x c.width (100
        // x 200 for rotate_90), while the field keeps c.width x c.height on the unturned page.
        const float boxWidth = quarter ? c.height : c.width, boxHeight = quarter ? c.width : c.height;
        FieldPage page;
        // The upright variant puts the same displayed box on a page with no turn. It is the
        // reference the turned page's render must match.
        page.rotate = upright ? 0 : c.rotate;
        page.width = upright ? boxWidth : c.width;
        page.height = upright ? boxHeight : c.height;
        // The page keeps a 50-point margin on every side of the field.
        page.pageWidth = page.width + 100;
        page.pageHeight = page.height + 100;
        // layered() gets the opposite quarter turn, 90 becoming 270 and 270 becoming 90, so the
        // content shows upright once the page is turned.
        const int rotation = upright ? 0 : c.rotate == 90 ? 270 : c.rotate == 270 ? 90 : c.rotate;
        const auto entries = statutoryEntries(boxWidth, boxHeight, logo);
        return writeField(
            std::string(c.name) + (upright ? "-upright" : ""), page, [&](ZvDoc* doc, ZvObj* widget) -> ZvObj* {
                ZvObj* content = plugin_.content(doc, entries, boxWidth, boxHeight);
                return content ? plugin_.layered(doc, content, widget, float(page.width), float(page.height), rotation)
                               : nullptr;
            });
    }
};

TEST_P(Stamp, DrawsEveryEntryInItsBoxAlikeInPopplerAndMuPdf) {
    const StampCase& c = GetParam();
    // The logo is 100 x 50 pixels, the size the logo area below assumes.
    const std::string logo = c.logo ? makeLogo(scratch_.path(), 100, 50).string() : "";
    const fs::path pdf = make(c, logo);
    ASSERT_FALSE(pdf.empty()) << "the host refused the appearance";
    expectChecks(pdf);

    const std::string text = extracted(pdf);
    const CertificateTexts cert;
    for (const std::string& expected : {std::string("ДОКУМЕНТ ПОДПИСАН"), std::string("ЭЛЕКТРОННОЙ ПОДПИСЬЮ"),
                                        cert.serial, cert.owner, cert.validity})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in:\n" << text;
    const std::string fontList = fonts(pdf);
    EXPECT_NE(fontList.find("+LiberationSans"), std::string::npos) << fontList;
    // The font must be a CID TrueType font in Identity-H, and it must be embedded, subset and
    // given a ToUnicode map.
    EXPECT_NE(fontList.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << fontList;

    // Where each entry must show, in the displayed page's points.
    const bool quarter = c.rotate == 90 || c.rotate == 270;
    const float boxWidth = quarter ? c.height : c.width, boxHeight = quarter ? c.width : c.height;
    // The renderers draw the page as turned, so the displayed page is the box's height plus the
    // two margins.
    const double pageHeight = boxHeight + 100;
    const auto entries = statutoryEntries(boxWidth, boxHeight, logo);
    const auto place = [](const ModelEntry& e) {
        // Field points move by the 50-point margin to give displayed page points.
        return Area{50.0 + e.left, 50.0 + e.bottom, 50.0 + e.right, 50.0 + e.top};
    };
    std::vector<Area> allowed;
    std::vector<Area> texts;
    Area logoArea{};
    for (const ModelEntry& e : entries) {
        if (e.kind == ModelEntry::Text) texts.push_back(place(e));
        // Text boxes get half a point of slack for anti-aliased edges.
        if (e.kind == ModelEntry::Text) allowed.push_back(place(e).grown(0.5));
        if (e.kind == ModelEntry::Stream) {
            // The frame: a band 4 points wide along the field's edges.
            const Area f = place(e).grown(0.5);
            allowed.push_back({f.left, f.bottom, f.left + 4.5, f.top});
            allowed.push_back({f.right - 4.5, f.bottom, f.right, f.top});
            allowed.push_back({f.left, f.bottom, f.right, f.bottom + 4.5});
            allowed.push_back({f.left, f.top - 4.5, f.right, f.top});
            // Its rounded corners curve inwards over 10 points.
            for (const auto& [x, y] : {std::pair{f.left, f.bottom},
                                       {f.right - 12.5, f.bottom},
                                       {f.left, f.top - 12.5},
                                       {f.right - 12.5, f.top - 12.5}})
                allowed.push_back({x, y, x + 12.5, y + 12.5});
        }
        if (e.kind == ModelEntry::Image) {
            // The same minimum scale insertLogo uses, applied to the 100 x 50 logo made above.
            const double s = std::min((e.right - e.left) / 100.0, (e.top - e.bottom) / 50.0);
            logoArea = {50.0 + e.left, 50.0 + e.bottom, 50.0 + e.left + 100 * s, 50.0 + e.bottom + 50 * s};
            allowed.push_back(logoArea.grown(0.5));
        }
    }

    Raster rasters[2];
    for (Renderer renderer : {Renderer::Poppler, Renderer::MuPdf}) {
        SCOPED_TRACE(nameOf(renderer));
        const Raster r = render(renderer, pdf);
        rasters[renderer == Renderer::Poppler ? 0 : 1] = r;
        for (const Area& a : texts) EXPECT_GT(countInk(r, pageHeight, a, allowed).inside, 200) << "text missing";
        // Area{0,0,0,0} holds no pixel, so only the stray count matters here.
        const InkCount all = countInk(r, pageHeight, Area{0, 0, 0, 0}, allowed);
        EXPECT_EQ(all.stray, 0) << "ink outside every box, at " << all.where;
        // The frame: ink along each side, none just inside it apart from text.
        const Area left{50.5, 70, 53.5, 50.0 + boxHeight - 20};  // its left side
        // The strip has 2 * (boxHeight - 40) pixel rows, so this asks for more ink pixels than
        // rows.
        EXPECT_GT(countInk(r, pageHeight, left, allowed).inside, int(boxHeight - 40) * 2);
        if (c.logo) {
            int red = 0, strayRed = 0, area = 0;
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x) {
                    const bool in = logoArea.holdsPixel(x, y, pageHeight);
                    area += in;
                    // Red within a point of the logo's place counts as the logo. Red anywhere else
                    // means the image was not clipped.
                    if (r.red(x, y)) (in || logoArea.grown(1).holdsPixel(x, y, pageHeight) ? red : strayRed)++;
                }
            EXPECT_GT(red, area * 8 / 10) << "the logo fills its place";
            EXPECT_EQ(strayRed, 0) << "the logo is clipped to its place";
        }
    }
    // Fewer than 1% of 2 x 2-point cells may differ between the two renderers.
    EXPECT_LT(differingShare(rasters[0], rasters[1]), 0.01) << "poppler and MuPDF disagree";

    if (c.rotate != 0) {
        // Turned with the page, the stamp looks as it does upright.
        const fs::path upright = make(c, logo, true);
        for (Renderer renderer : {Renderer::Poppler, Renderer::MuPdf}) {
            const Raster a = render(renderer, pdf), b = render(renderer, upright);
            // A page turned a quarter renders with its sides swapped, so it must match the upright
            // page pixel for pixel in size.
            ASSERT_EQ(a.width, b.width);
            ASSERT_EQ(a.height, b.height);
            EXPECT_LT(differingShare(a, b), 0.01) << nameOf(renderer);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Stamp,
                         ::testing::Values(StampCase{"field_200x100", 200, 100, false, 0},
                                           StampCase{"field_200x100_logo", 200, 100, true, 0},
                                           StampCase{"field_199_9x99_9", 199.9f, 99.9f, false, 0},
                                           StampCase{"rotate_90", 200, 100, true, 90},
                                           StampCase{"rotate_180", 200, 100, false, 180},
                                           StampCase{"rotate_270", 200, 100, false, 270}),
                         caseName<StampCase>);

TEST_F(AppearanceFixture, StampWithLogoAddsLessThan60KiB) {
    const fs::path logo = makeLogo(scratch_.path(), 100, 50);
    FieldPage page;
    const fs::path blank = writeField("blank", page, [&](ZvDoc* doc, ZvObj* widget) {
        // The blank field has only an empty stream entry, so the difference is the stamp's text,
        // font subset, frame and logo.
        return plugin_.layered(doc, plugin_.content(doc, {{ModelEntry::Stream, "", 0, 100, 200, 0, 0}}, 200, 100),
                               widget, 200, 100, 0);
    });
    const fs::path stamp = writeField("stamp", page, [&](ZvDoc* doc, ZvObj* widget) {
        return plugin_.layered(doc, plugin_.content(doc, statutoryEntries(200, 100, logo.string()), 200, 100), widget,
                               200, 100, 0);
    });
    ASSERT_FALSE(blank.empty() || stamp.empty());
    // Sizes are comparable because writeField writes both files uncompressed with a fixed ID.
    const auto added = fs::file_size(stamp) - fs::file_size(blank);
    const auto logoBytes = fs::file_size(logo);
    std::printf("stamp with logo: %ju bytes over a blank field (logo %ju bytes)\n", static_cast<std::uintmax_t>(added),
                static_cast<std::uintmax_t>(logoBytes));
    // The byte count also goes into the test report as a property.
    RecordProperty("appearance_bytes", std::to_string(added));
    EXPECT_LT(added, 60u * 1024);
}

// ------------------------------------------------------ custom layouts

TEST_F(AppearanceFixture, CustomLayoutDrawsTextsAndImageWhereAsked) {
    const fs::path logo = makeLogo(scratch_.path(), 60, 60);
    // In display points the image box is 60 to 110 by 90 to 140. The second text has a fixed size
    // of 12, and the first is sized automatically.
    const std::vector<ModelEntry> entries = {
        {ModelEntry::Image, logo.string(), 10, 90, 60, 40, 0},
        {ModelEntry::Text, cp1251("Владелец: Иванов Иван Иванович"), 70, 90, 190, 60, -1},
        {ModelEntry::Text, cp1251("Подписано в Москве"), 70, 50, 190, 10, 12},
    };
    FieldPage page;
    const fs::path pdf = writeField("custom", page, [&](ZvDoc* doc, ZvObj* widget) -> ZvObj* {
        ZvObj* content = plugin_.content(doc, entries, 200, 100, "Times New Roman");
        return content ? plugin_.layered(doc, content, widget, 200, 100, 0) : nullptr;
    });
    ASSERT_FALSE(pdf.empty());
    expectChecks(pdf);
    const std::string text = extracted(pdf);
    EXPECT_NE(text.find("Владелец: Иванов Иван Иванович"), std::string::npos) << text;
    EXPECT_NE(text.find("Подписано в Москве"), std::string::npos) << text;
    EXPECT_NE(fonts(pdf).find("+LiberationSerif"), std::string::npos) << fonts(pdf);
    // Streams are written uncompressed, so the size-12 font operator can be found in the raw file.
    EXPECT_NE(readFile(pdf).find(" 12 Tf"), std::string::npos) << "the given size is kept";

    // The two text boxes, moved by the 50-point margin and given half a point of slack at the
    // right and top.
    const std::vector<Area> allowed = {{120, 110, 240.5, 140.5}, {120, 60, 240.5, 100.5}};
    // A 60 x 60 JPEG in a 50 x 50 box scales by 50/60 to fill it exactly.
    const Area picture{60, 90, 110, 140};
    for (Renderer renderer : {Renderer::Poppler, Renderer::MuPdf}) {
        SCOPED_TRACE(nameOf(renderer));
        const Raster r = render(renderer, pdf);
        for (const Area& a : allowed) EXPECT_GT(countInk(r, 200, a, allowed).inside, 200);
        std::vector<Area> all = allowed;
        all.push_back(picture.grown(0.5));
        EXPECT_EQ(countInk(r, 200, Area{0, 0, 0, 0}, all).stray, 0);
        int red = 0;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) red += r.red(x, y) && picture.grown(0.5).holdsPixel(x, y, 200);
        // 50 x 50 points is 10000 pixels at two per point, and 80% of them must be red.
        EXPECT_GT(red, 50 * 50 * 4 * 8 / 10);
    }
}

// ------------------------------------------------------------ bad input

struct BadCase {
    const char* name;
    std::vector<ModelEntry> entries;
    std::string font;
    // Null means the test searches the extracted text for nothing.
    const char* shown;  // text pdftotext must find; null: none
    bool refused;       // the layout answers null
};

class BadInput : public AppearanceFixture, public ::testing::WithParamInterface<BadCase> {};

// 500 repetitions, about 2000 characters, far more than the 40-point box can hold.
std::string longText() {
    std::string out;
    for (int i = 0; i < 500; ++i) out += "ЭЦП ";
    return out;
}

TEST_P(BadInput, GivesAClearRefusalOrAValidDrawingInsideTheBoxes) {
    const BadCase& c = GetParam();
    FieldPage page;
    std::vector<Area> allowed;
    // Boxes are normalised here, so the allowed area is where the entry lies whatever corner order
    // it is given in.
    for (const ModelEntry& e : c.entries)
        allowed.push_back(Area{50.0 + std::min(e.left, e.right), 50.0 + std::min(e.top, e.bottom),
                               50.0 + std::max(e.left, e.right), 50.0 + std::max(e.top, e.bottom)}
                              .grown(0.5));
    const fs::path pdf = writeField(c.name, page, [&](ZvDoc* doc, ZvObj* widget) -> ZvObj* {
        ZvObj* content = plugin_.content(doc, c.entries, 200, 100, c.font);
        return content ? plugin_.layered(doc, content, widget, 200, 100, 0) : nullptr;
    });
    // A refusal must leave no file. Any other case must pass qpdf and keep its ink inside the
    // boxes.
    if (c.refused) {
        EXPECT_TRUE(pdf.empty());
        return;
    }
    ASSERT_FALSE(pdf.empty());
    expectChecks(pdf);
    if (c.shown != nullptr) {
        EXPECT_NE(extracted(pdf).find(c.shown), std::string::npos) << extracted(pdf);
    }
    for (Renderer renderer : {Renderer::Poppler, Renderer::MuPdf}) {
        const Raster r = render(renderer, pdf);
        EXPECT_EQ(countInk(r, 200, Area{0, 0, 0, 0}, allowed).stray, 0) << nameOf(renderer);
    }
}

// Only the unbalanced stream, with Q operators that have no matching q, must be refused. The rest
// must draw inside their boxes or draw nothing. 0x98 is the byte Windows-1251 leaves undefined,
// and it is expected to show as '?'. The huge size must be clipped to its box.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadCase{"empty_text", {{ModelEntry::Text, "", 10, 90, 190, 10, -1}}, "", nullptr, false},
        BadCase{"long_text", {{ModelEntry::Text, cp1251(longText()), 10, 50, 190, 16, -1}}, "", "ЭЦП ЭЦП", false},
        BadCase{"zero_box",
                {{ModelEntry::Text, "zero", 10, 50, 10, 16, -1}, {ModelEntry::Text, "flat", 10, 50, 190, 50, -1}},
                "",
                nullptr,
                false},
        BadCase{"inverted_box", {{ModelEntry::Text, "turned", 190, 16, 10, 50, -1}}, "", "turned", false},
        BadCase{
            "unknown_font", {{ModelEntry::Text, cp1251("Шрифт"), 10, 90, 190, 10, -1}}, "NoSuchFont", "Шрифт", false},
        BadCase{"undefined_1251_byte", {{ModelEntry::Text, "A\x98Z", 10, 90, 190, 10, -1}}, "", "A?Z", false},
        BadCase{"huge_size", {{ModelEntry::Text, "Big", 10, 90, 190, 10, 5000}}, "", nullptr, false},
        BadCase{
            "unbalanced_stream", {{ModelEntry::Stream, "Q Q 0 0 m 10 10 l S", 0, 100, 200, 0, 0}}, "", nullptr, true},
        BadCase{"no_entries", {}, "", nullptr, false}),
    caseName<BadCase>);

TEST_F(AppearanceFixture, UnknownFontFallsBackToDejaVuSans) {
    FieldPage page;
    const fs::path pdf = writeField("fallback", page, [&](ZvDoc* doc, ZvObj* widget) -> ZvObj* {
        ZvObj* content =
            plugin_.content(doc, {{ModelEntry::Text, cp1251("Шрифт"), 10, 90, 190, 10, -1}}, 200, 100, "NoSuchFont");
        return content ? plugin_.layered(doc, content, widget, 200, 100, 0) : nullptr;
    });
    ASSERT_FALSE(pdf.empty());
    // The trailing space sets the regular face apart from DejaVuSans-Bold and other names that
    // start the same way.
    EXPECT_NE(fonts(pdf).find("+DejaVuSans "), std::string::npos) << fonts(pdf);
}

TEST_F(AppearanceFixture, WidgetColoursAndBorderFrameTheField) {
    FieldPage page;
    // /MK asks for a yellow background and a blue border.
    page.mk = "<< /BG [1 1 0] /BC [0 0 1] >>";
    const fs::path pdf = writeField("colours", page, [&](ZvDoc* doc, ZvObj* widget) -> ZvObj* {
        ZvObj* content = plugin_.content(doc, {{ModelEntry::Text, "Text", 40, 90, 160, 60, -1}}, 200, 100);
        return content ? plugin_.layered(doc, content, widget, 200, 100, 0) : nullptr;
    });
    ASSERT_FALSE(pdf.empty());
    expectChecks(pdf);
    for (Renderer renderer : {Renderer::Poppler, Renderer::MuPdf}) {
        SCOPED_TRACE(nameOf(renderer));
        const Raster r = render(renderer, pdf);
        // The pixel at point (x, y) on the 200-point page, with two pixels per point and y
        // flipped.
        const auto at = [&](double x, double y) {
            const std::size_t i =
                3 * (static_cast<std::size_t>((200 - y) * 2) * r.width + static_cast<std::size_t>(x * 2));
            return std::array<int, 3>{r.rgb[i], r.rgb[i + 1], r.rgb[i + 2]};
        };
        EXPECT_EQ(at(150, 70), (std::array<int, 3>{255, 255, 0})) << "background";
        // 50.25 points is the first pixel column inside the field's left edge, where the border is
        // drawn.
        const auto edge = at(50.25, 100);
        EXPECT_TRUE(edge[2] > 150 && edge[0] < 100) << "border " << edge[0] << ' ' << edge[1] << ' ' << edge[2];
        // The page outside the field stays white.
        EXPECT_EQ(at(20, 20), (std::array<int, 3>{255, 255, 255})) << "outside";
    }
}

}  // namespace
