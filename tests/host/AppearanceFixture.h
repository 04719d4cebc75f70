/*
 * Builds one-page PDFs whose signature widget gets its normal appearance from the host's tables,
 * then judges the file with outside tools. PluginSide imports the Cos, AcroSupport, DigSigHFT and
 * Forms tables from a Host and replays the builder's calls: content() lays out text and stream
 * entries, insertLogo() puts a JPEG in front of the laid-out form, and layered() wraps the result
 * with the widget's colours, border and rotation. AppearanceFixture::writeField opens a page
 * through the host, creates the widget, asks a callback for the appearance and writes the file
 * with qpdf. render() rasterises the file at kDpi, and countInk, differingShare and Raster's
 * colour tests measure where ink landed.
 */
#pragma once

// Signature appearances made through the host's tables the way the plug-in
// makes them (the statutory stamp with its frame and logo, a custom layout),
// written into a page's widget, and looked at through other programs:
// pdftoppm and mutool rasters, pdftotext, pdffonts, qpdf --check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "host/Host.h"
#include "host/document/PdfDocument.h"
#include "host/plugins/TableSet.h"
#include "support/PdfBuilder.h"
#include "zvlib/TextCodec.h"

namespace hosttest {

// At 144 dpi one point is two pixels. So a 4-pixel cell is 2 x 2 points, and pixel (x, y) has its
// centre at ((x+0.5)/2, pageHeight-(y+0.5)/2) in points.
constexpr int kDpi = 144;  // two pixels a point

// A one-page PDF; with empty content every mark on the page comes from the
// appearance.
inline std::string pagePdf(double width, double height, int rotate, const std::string& content = "") {
    testsupport::PdfBuilder pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // snprintf cuts the page dictionary off at 200 bytes rather than writing past the buffer.
    char page[200];
    std::snprintf(page, sizeof page,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Rotate %d /Resources << >> /Contents 4 0 R >>",
                  width, height, rotate);
    pdf.add(page);
    // Length counts only the content, because the newline before endstream is not part of the
    // stream data.
    pdf.add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    return pdf.finish();
}

inline std::string cp1251(const std::string& utf8) {
    // ModelEntry text is Windows-1251, so UTF-8 test strings are converted through UTF-16 to the
    // bytes textFromCyrillic receives.
    return Zarvena::text::utf16ToCp1251(Zarvena::text::utf8ToUtf16(utf8));
}

// The pixel size from a JPEG's start-of-frame segment.
inline std::optional<std::pair<int, int>> jpegSize(const std::string& b) {
    // The data must start with the FF D8 start-of-image marker, or there is no size.
    if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8)
        return std::nullopt;
    // The condition `i + 9 < size` keeps the reads up to b[i+8] in range. Each segment's
    // big-endian length counts its own two bytes but not the marker, so the next marker is at i +
    // 2 + length.
    for (std::size_t i = 2; i + 9 < b.size();) {
        // A byte other than FF where a marker should be ends the search with no size.
        if (static_cast<unsigned char>(b[i]) != 0xFF) return std::nullopt;
        const unsigned marker = static_cast<unsigned char>(b[i + 1]);
        const std::size_t length = (static_cast<unsigned char>(b[i + 2]) << 8) | static_cast<unsigned char>(b[i + 3]);
        // Markers C0 to C3 start a frame. After the marker, the length and the precision byte, the
        // frame holds height at i+5 and width at i+7. The pair is returned width first, so the 100
        // x 50 logo gives (100, 50).
        if (marker >= 0xC0 && marker <= 0xC3) {
            const int h = (static_cast<unsigned char>(b[i + 5]) << 8) | static_cast<unsigned char>(b[i + 6]);
            const int w = (static_cast<unsigned char>(b[i + 7]) << 8) | static_cast<unsigned char>(b[i + 8]);
            return std::make_pair(w, h);
        }
        i += 2 + length;
    }
    return std::nullopt;
}

// A red JPEG of width x height pixels, made by poppler from a one-colour page.
inline fs::path makeLogo(const fs::path& folder, int width, int height) {
    const fs::path pdf = folder / "logo.pdf";
    // The page is width x height points filled red. At 72 dpi pdftoppm makes one pixel per point,
    // so the JPEG is width x height pixels.
    writeFile(pdf, pagePdf(width, height, 0,
                           "1 0 0 rg 0 0 " + std::to_string(width) + " " + std::to_string(height) + " re f"));
    // With -singlefile, pdftoppm writes logo.jpg with no page-number suffix, which is the path
    // returned.
    const Command c = run("pdftoppm -q -jpeg -r 72 -singlefile " + sh(pdf) + " " + sh(folder / "logo"));
    if (c.exitCode != 0) throw std::runtime_error("pdftoppm -jpeg: " + c.output);
    return folder / "logo.jpg";
}

// ------------------------------------------------------------------ rasters

struct Raster {
    int width = 0, height = 0;
    // Three bytes per pixel, row after row from the top, width * height pixels in all.
    std::vector<unsigned char> rgb;
    unsigned char gray(int x, int y) const {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        // Integer luma with weights 30/59/11 per hundred: white gives 255 and pure red (255, 0, 0)
        // gives 76.
        return static_cast<unsigned char>((rgb[i] * 30 + rgb[i + 1] * 59 + rgb[i + 2] * 11) / 100);
    }
    // The threshold is darker than 160. Red logo pixels (grey 76) count as ink as well, so the
    // logo's place must be among the allowed areas.
    bool ink(int x, int y) const { return gray(x, y) < 160; }
    bool red(int x, int y) const {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        // A strong red channel with weak green and blue: JPEG noise on the logo still passes,
        // while black text and grey anti-aliasing do not.
        return rgb[i] > 170 && rgb[i + 1] < 90 && rgb[i + 2] < 90;
    }
};

inline Raster readPpm(const fs::path& file) {
    const std::string bytes = readFile(file);
    Raster r;
    int maxValue = 0;
    int consumed = 0;
    // %n records the length of the header. A maxValue of 255 means each sample is one byte.
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxValue, &consumed) != 3 || maxValue != 255)
        throw std::runtime_error("not a binary PPM: " + file.string());
    // A single whitespace byte separates the header's last number from the pixel data.
    const std::size_t start = static_cast<std::size_t>(consumed) + 1;
    const std::size_t size = 3 * static_cast<std::size_t>(r.width) * r.height;
    // A file shorter than the header plus 3 * width * height bytes is refused.
    if (bytes.size() < start + size) throw std::runtime_error("short PPM: " + file.string());
    r.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
    return r;
}

enum class Renderer { Poppler, MuPdf };
inline const char* nameOf(Renderer r) { return r == Renderer::Poppler ? "pdftoppm" : "mutool draw"; }

inline Raster render(Renderer renderer, const fs::path& pdf) {
    const fs::path out =
        pdf.parent_path() / (pdf.stem().string() + (renderer == Renderer::Poppler ? "-poppler" : "-mupdf"));
    const std::string dpi = std::to_string(kDpi);
    const std::string command =
        renderer == Renderer::Poppler
            ? "pdftoppm -q -r " + dpi + " -singlefile " + sh(pdf) + " " + sh(out)
            : "mutool draw -q -r " + dpi + " -o " + sh(out.string() + ".ppm") + " " + sh(pdf) + " 1";
    const Command c = run(command);
    if (c.exitCode != 0) throw std::runtime_error(command + ": " + c.output);
    return readPpm(out.string() + ".ppm");
}

// A rectangle in points, in the displayed page's space (origin lower left).
struct Area {
    double left, bottom, right, top;
    // Every side moves out by `by` points. The tests use half a point as slack for anti-aliased
    // edges.
    Area grown(double by) const { return {left - by, bottom - by, right + by, top + by}; }
    bool holdsPixel(int x, int y, double pageHeight) const {
        // The pixel's centre is converted to points with y flipped, and the bounds are inclusive.
        // On a 200-point page, pixel (0, 0) is (0.25, 199.75).
        const double px = (x + 0.5) * 72.0 / kDpi, py = pageHeight - (y + 0.5) * 72.0 / kDpi;
        return px >= left && px <= right && py >= bottom && py <= top;
    }
};

// Pixels with ink inside `area`, and pixels with ink outside every area of `allowed`.
struct InkCount {
    int inside = 0;
    int stray = 0;
    // Only the first five stray positions are written here, though `stray` counts every one.
    std::string where;  // the first stray pixels, in points
};
// A pixel is tested against `area` and against `allowed` separately, so it can count as inside and
// stray at once. Area{0,0,0,0} holds no pixel centre, so passing it counts strays only.
inline InkCount countInk(const Raster& r, double pageHeight, const Area& area, const std::vector<Area>& allowed) {
    InkCount n;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            if (!r.ink(x, y)) continue;
            if (area.holdsPixel(x, y, pageHeight)) ++n.inside;
            bool ok = false;
            // An empty `allowed` makes every ink pixel stray.
            for (const Area& a : allowed) ok = ok || a.holdsPixel(x, y, pageHeight);
            if (!ok && ++n.stray <= 5) {
                char at[48];
                std::snprintf(at, sizeof at, "(%.1f, %.1f) ", (x + 0.5) * 72.0 / kDpi,
                              pageHeight - (y + 0.5) * 72.0 / kDpi);
                n.where += at;
            }
        }
    return n;
}

// Share of 4 x 4 pixel cells (2 x 2 points) whose mean grey levels differ
// by more than a fifth of the range: renderers anti-alias glyph edges each
// their own way, but the same drawing fills the same cells.
inline double differingShare(const Raster& a, const Raster& b) {
    // Rasters of different sizes count as wholly different.
    if (a.width != b.width || a.height != b.height) return 1.0;
    constexpr int kCell = 4;
    std::size_t cells = 0, differ = 0;
    // Rows and columns at the edge that do not fill a whole cell are skipped.
    for (int y = 0; y + kCell <= a.height; y += kCell)
        for (int x = 0; x + kCell <= a.width; x += kCell) {
            int sa = 0, sb = 0;
            for (int dy = 0; dy < kCell; ++dy)
                for (int dx = 0; dx < kCell; ++dx) {
                    sa += a.gray(x + dx, y + dy);
                    sb += b.gray(x + dx, y + dy);
                }
            ++cells;
            // Sums over 16 pixels are compared, so 51 * 16 = 816 is a mean difference of more than
            // 51 of 255 grey levels. Example: a white cell (sum 4080) against one of grey 180 (sum
            // 2880) differs by 1200 and counts.
            if (std::abs(sa - sb) > 51 * kCell * kCell) ++differ;
        }
    // A raster with no whole cell gives 1.0, as different as possible.
    return cells == 0 ? 1.0 : static_cast<double>(differ) / static_cast<double>(cells);
}

// ---------------------------------------------------- the plug-in's side

// One entry of the plug-in's appearance model (field space, whole points).
struct ModelEntry {
    enum Kind { Text, Stream, Image } kind = Text;
    std::string text;  // Windows-1251 text, operators, or the logo's path
    // Box corners in field points, in the order left, top, right, bottom, as the entries below
    // pass them. In the stamp entries top is the larger y.
    int left = 0, top = 0, right = 0, bottom = 0;
    // -1 asks for the automatic size, and content() passes it as fixed 0. Any other value is a
    // size in points.
    int fontSize = -1;
};

inline std::string borderPath(float w, float h) {
    // The box is a rounded rectangle inset 2 points, stroked 2 points wide in black, with v curves
    // turning over 10 points at each corner. For 200 x 100, W = 198 and H = 98, and the left side
    // runs straight from y 12 to 88. Ink spans 1 to w-1.
    const double W = w - 2, H = h - 2;
    char buffer[512] = {};
    std::snprintf(buffer, sizeof buffer,
                  "q\n%d w\n0.0 0.0 0.0 RG\n%.4f %.4f m\n%.4f %.4f l\n%.4f %.4f %.4f %.4f v\n%.4f %.4f l\n"
                  "%.4f %.4f %.4f %.4f v\n%.4f %.4f l\n%.4f %.4f %.4f %.4f v\n%.4f %.4f l\n%.4f %.4f %.4f %.4f v\nS\nQ",
                  2, 2.0, 12.0, 2.0, H - 10, 2.0, H, 12.0, H, W - 10, H, W, H, W, H - 10, W, 12.0, W, 2.0, W - 10, 2.0,
                  12.0, 2.0, 2.0, 2.0, 2.0, 12.0);
    return buffer;
}

struct CertificateTexts {
    // Default certificate lines in UTF-8. The stamp test looks for each of them in the extracted
    // text.
    std::string serial = "Сертификат: 01D9A3B2C4E5F60718293A4B5C6D7E8F";
    std::string owner = "Владелец: Иванов Иван Иванович";
    std::string validity = "Действителен: с 01.02.2024 до 01.02.2025";
};

// The statutory stamp's entries for a W x H box, with the numbers the
// plug-in's builder uses.
inline std::vector<ModelEntry> statutoryEntries(float W, float H, const std::string& logo,
                                                const CertificateTexts& cert = {}) {
    std::vector<ModelEntry> out;
    const int iw = static_cast<int>(W), ih = static_cast<int>(H);
    // Without a logo the heading starts at a fifth of the width, and a logo moves it to a quarter.
    // For 200 x 100 with a logo, the image box is left 8, top 90, right 47, bottom 53, and the
    // heading spans 50 to 180 between y 60 and 90. Integer casts truncate fractional sizes.
    int headingLeft = static_cast<int>(W / 5);
    if (!logo.empty()) {
        out.push_back({ModelEntry::Image, logo, static_cast<int>(W / 25), ih - ih / 10, static_cast<int>(W * 0.25f - 3),
                       static_cast<int>(H * 0.5f + 3), 0});
        headingLeft = static_cast<int>(W * 0.25f);
    }
    out.push_back({ModelEntry::Text, cp1251("     ДОКУМЕНТ ПОДПИСАН\nЭЛЕКТРОННОЙ ПОДПИСЬЮ"), headingLeft, ih - ih / 10,
                   static_cast<int>(W - W / 10), static_cast<int>(H * 3 / 5), -1});
    // The certificate lines fill the lower part. For 200 x 100 that is left 10, top 50, right 190,
    // bottom 16.
    out.push_back({ModelEntry::Text, cp1251(cert.serial + "\n" + cert.owner + "\n" + cert.validity), iw / 20,
                   static_cast<int>(H * 0.5f), static_cast<int>(W - W / 20), ih / 6, -1});
    // The frame entry covers the whole box, from top ih to bottom 0, and carries the border
    // operators as its text.
    out.push_back({ModelEntry::Stream, borderPath(W, H), 0, ih, iw, 0, 0});
    return out;
}

// What the plug-in's appearance builder asks of the host, through the tables.
class PluginSide {
public:
    explicit PluginSide(zv::host::Host& host) {
        const ZvCoreTable* core = host.tables().core();
        core_ = core;
        // Each table is asked for by name and version. If any one is not granted, construction
        // throws, which fails the fixture before the test body runs.
        cos_ = static_cast<const ZvCosTable*>(core->importTable("Cos", 0x60000));
        support_ = static_cast<const ZvSupportTable*>(core->importTable("AcroSupport", 0x80000));
        digsig_ = static_cast<const ZvDigSigTable*>(core->importTable("DigSigHFT", 1));
        forms_ = static_cast<const ZvFormsTable*>(core->importTable("Forms", 0x10002));
        if (!cos_ || !support_ || !digsig_ || !forms_) throw std::runtime_error("a table was not granted");
    }

    ZvObj* array(ZvDoc* doc, std::initializer_list<int> values) const {
        ZvObj* a = cos_->newArray(doc);
        int i = 0;
        // Integers go to indices 0, 1, ... in the order given.
        for (int v : values) cos_->arrayPut(a, i++, cos_->newInteger(doc, v));
        return a;
    }

    // The content form of the entries in `box`, with the logo put in as the
    // builder does; null when the host refuses.
    ZvObj* content(ZvDoc* doc, const std::vector<ModelEntry>& entries, float boxWidth, float boxHeight,
                   const std::string& font = "") const {
        std::vector<ZvLayoutEntry> chain;
        chain.reserve(entries.size());
        std::vector<ZvText*> texts;
        // Image entries are set aside rather than laid out. If there are several, only the last
        // one found is drawn, by insertLogo after the layout.
        const ModelEntry* image = nullptr;
        for (const ModelEntry& e : entries) {
            if (e.kind == ModelEntry::Image) {
                image = &e;
                continue;
            }
            ZvLayoutEntry l{};
            // Fixed-point box in the entry's order: left, top, right, bottom.
            l.box = {cos_->fixedFromFloat(float(e.left)), cos_->fixedFromFloat(float(e.top)),
                     cos_->fixedFromFloat(float(e.right)), cos_->fixedFromFloat(float(e.bottom))};
            l.opacity = 1.0f;
            if (e.kind == ModelEntry::Text) {
                l.text = support_->textFromCyrillic(e.text.c_str());
                // Each text is remembered so that it can be destroyed once layoutEntries has
                // returned.
                texts.push_back(l.text);
                l.fontSize = e.fontSize == -1 ? 0 : cos_->fixedFromFloat(float(e.fontSize));
            } else {
                // A stream entry's operators become a stream whose BBox comes from the entry's
                // box. For the 200 x 100 frame the BBox is [0 0 200 100].
                ZvObj* dict = cos_->newDict(doc);
                cos_->dictPut(dict, "Type", cos_->newName(doc, "XObject"));
                cos_->dictPut(dict, "Subtype", cos_->newName(doc, "Image"));
                cos_->dictPut(dict, "ColorSpace", cos_->newName(doc, "DeviceRGB"));
                cos_->dictPut(dict, "BitsPerComponent", cos_->newInteger(doc, 8));
                cos_->dictPut(dict, "Name", cos_->newName(doc, "X"));
                cos_->dictPut(dict, "Length", cos_->newInteger(doc, int(e.text.size())));
                cos_->dictPut(dict, "BBox", array(doc, {e.left, e.bottom, e.right, e.top}));
                l.stream = cos_->newStream(doc, e.text.data(), e.text.size(), dict);
            }
            chain.push_back(l);
        }
        // The links are made only after the last push_back, since appending can move the entries a
        // pointer would refer to.
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i].next = &chain[i + 1];
        ZvLayoutRequest request{};
        // An empty font name asks for Helvetica.
        request.font = core_->atomFromText(font.empty() ? "Helvetica" : font.c_str());
        request.fallbackFont = ZV_NULL_ATOM;
        request.scalePercent = 100.0f;
        request.xFactor = request.yFactor = 1.0f;
        request.flags = ZV_LAYOUT_AUTOSIZE | ZV_LAYOUT_WRAP;
        // The whole box in the same left, top, right, bottom order the entries use.
        const ZvFixedRect box{0, cos_->fixedFromFloat(boxHeight), cos_->fixedFromFloat(boxWidth), 0};
        ZvObj* form =
            digsig_->layoutEntries(doc, &request, sizeof request, chain.empty() ? nullptr : &chain.front(), &box);
        for (ZvText* t : texts) support_->textDestroy(t);
        // A refused layout stays null. The logo is added only to a form the host returned.
        if (form != nullptr && image != nullptr) form = insertLogo(doc, form, *image);
        return form;
    }

    ZvObj* insertLogo(ZvDoc* doc, ZvObj* form, const ModelEntry& e) const {
        // A form without Resources yields null, which content() passes back as a refusal.
        if (!cos_->dictKnown(form, "Resources")) return nullptr;
        ZvObj* resources = cos_->dictGet(form, "Resources");
        ZvObj* procSet = cos_->dictGet(resources, "ProcSet");
        if (cos_->type(procSet) == ZV_COS_ARRAY) cos_->arrayPut(procSet, 10, cos_->newName(doc, "ImageC"));
        const std::string bytes = readFile(e.text);
        // The image dictionary's Width and Height come from the JPEG's frame header. A file
        // without one gives null.
        const auto size = jpegSize(bytes);
        if (!size) return nullptr;
        const auto [w, h] = *size;
        ZvObj* dict = cos_->newDict(doc);
        cos_->dictPut(dict, "Type", cos_->newName(doc, "XObject"));
        cos_->dictPut(dict, "Subtype", cos_->newName(doc, "Image"));
        cos_->dictPut(dict, "ColorSpace", cos_->newName(doc, "DeviceRGB"));
        cos_->dictPut(dict, "BitsPerComponent", cos_->newInteger(doc, 8));
        cos_->dictPut(dict, "Filter", cos_->newName(doc, "DCTDecode"));
        cos_->dictPut(dict, "Height", cos_->newInteger(doc, h));
        cos_->dictPut(dict, "Width", cos_->newInteger(doc, w));
        ZvObj* image = cos_->newStream(doc, bytes.data(), bytes.size(), dict);
        ZvObj* objects = cos_->dictGet(resources, "XObject");
        // An existing XObject dictionary is reused so that its entries remain. Otherwise a new one
        // is added to the resources.
        if (cos_->type(objects) != ZV_COS_DICT) {
            objects = cos_->newDict(doc);
            cos_->dictPut(resources, "XObject", objects);
        }
        cos_->dictPut(objects, "Im0", image);
        // The image is scaled to fit while keeping its aspect. A 100 x 50 logo in the 39 x 37 box
        // of a 200 x 100 stamp gives s = min(0.39, 0.74) = 0.39 and is drawn 39 x 19.5 points at
        // (8, 53).
        const float s = std::min(float(e.right - e.left) / float(w), float(e.top - e.bottom) / float(h));
        char placement[512] = {};
        // The clip is the drawn image's own rectangle. The outer q/Q keeps the clip and the cm
        // from reaching the layout's operators that follow.
        std::snprintf(placement, sizeof placement,
                      "q\n%.4f %.4f %.4f %.4f re\nW*\nn\nq\n%.4f 0 0 %.4f %.4f %.4f cm\n/Im0 Do\nQ\nQ\n",
                      double(e.left), double(e.bottom), double(s * w), double(s * h), double(s * w), double(s * h),
                      double(e.left), double(e.bottom));
        // The layout's content comes after the placement, so text and frame paint over the logo.
        std::string content = placement;
        char block[2048];
        // The form is read in 2048-byte blocks until a short read. A stream of exactly n * 2048
        // bytes ends with an extra read that returns 0.
        for (std::size_t offset = 0;;) {
            const std::size_t n = cos_->streamRead(form, offset, block, sizeof block);
            content.append(block, n);
            offset += n;
            if (n < sizeof block) break;
        }
        // The new stream holds the concatenated bytes with no filter, so Filter is dropped from a
        // copy of the form's dictionary.
        ZvObj* copy = cos_->copyObject(cos_->streamDict(form));
        cos_->dictRemove(copy, "Filter");
        return cos_->newStream(doc, content.data(), content.size(), copy);
    }

    // The layered appearance around content, made a form as the builder does.
    ZvObj* layered(ZvDoc* doc, ZvObj* content, ZvObj* widget, float fieldWidth, float fieldHeight, int rotation) const {
        ZvLayeredRequest request{};
        request.size = sizeof request;
        request.document = doc;
        // Every matrix starts as the identity, with ZV_FIXED_ONE on the diagonal.
        for (ZvFixedMatrix& m : request.matrices) m = ZvFixedMatrix{ZV_FIXED_ONE, 0, 0, ZV_FIXED_ONE, 0, 0};
        request.content = content;
        // Without a widget, the colours and border stay zeroed.
        if (widget != nullptr) {
            forms_->widgetColors(widget, &request.colors);
            forms_->widgetBorder(widget, &request.border);
        }
        request.width = cos_->fixedFromFloat(fieldWidth);
        request.height = cos_->fixedFromFloat(fieldHeight);
        // The turn is passed as given. The stamp test sends the opposite of the page's quarter
        // turn.
        request.rotation = rotation;
        request.flags[0] = request.flags[1] = request.flags[2] = 1;
        ZvObj* result = digsig_->wrapLayered(&request);
        if (result == nullptr) return nullptr;
        // The wrapped result is marked a Type 1 form XObject so that it can serve as the widget's
        // /N appearance.
        cos_->dictPut(result, "Type", cos_->newName(doc, "XObject"));
        cos_->dictPut(result, "Subtype", cos_->newName(doc, "Form"));
        cos_->dictPut(result, "FormType", cos_->newInteger(doc, 1));
        return result;
    }

    const ZvCosTable* cos() const { return cos_; }

private:
    // These are borrowed from the host's table set, so the host must outlive this object.
    const ZvCoreTable* core_ = nullptr;
    const ZvCosTable* cos_ = nullptr;
    const ZvSupportTable* support_ = nullptr;
    const ZvDigSigTable* digsig_ = nullptr;
    const ZvFormsTable* forms_ = nullptr;
};

// ------------------------------------------------------- a signed-looking page

// A signature field at `rect` (page space) on the only page of a blank page
// of its own, whose normal appearance is what `draw` makes.
struct FieldPage {
    // The defaults are a 300 x 200 page and a 200 x 100 field at (50, 50), which leaves a 50-point
    // margin around the field.
    double pageWidth = 300, pageHeight = 200;
    // The page's /Rotate, in degrees.
    int rotate = 0;
    double left = 50, bottom = 50, width = 200, height = 100;
    std::string mk;  // the widget's /MK, e.g. "<< /BG [0.9 0.9 1] /BC [0 0 1] >>"
};

class AppearanceFixture : public ::testing::Test {
protected:
    // Writes the page with the field whose appearance `make` returns
    // (null: a failure the test reports); the file is written whole, without
    // compressing streams, so its size is what the objects take.
    template <typename Make>
    fs::path writeField(const std::string& name, const FieldPage& page, Make&& make) {
        const fs::path source = scratch_ / (name + "-source.pdf");
        writeFile(source, pagePdf(page.pageWidth, page.pageHeight, page.rotate));
        // The page is opened through the host, so the objects the appearance creates belong to the
        // host's document.
        zv::host::PdfDocument* document = host_.openDocument(source);
        QPDF& qpdf = document->qpdf();
        document->reserveObjectNumbers();
        QPDFObjectHandle pageObject = document->page(0);
        QPDFObjectHandle widget =
            QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /F 132 >>");
        // Signed, as far as readers look: MuPDF draws a placeholder of its
        // own for a signature field without a value.
        widget.replaceKey("/V", qpdf.makeIndirectObject(QPDFObjectHandle::parse(
                                    "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
                                    "/ByteRange [0 0 0 0] /Contents <00> >>")));
        QPDFObjectHandle rect = QPDFObjectHandle::newArray();
        // /Rect is the field's lower-left and upper-right corners on the page.
        for (double v : {page.left, page.bottom, page.left + page.width, page.bottom + page.height})
            rect.appendItem(QPDFObjectHandle::newReal(v, 4));
        widget.replaceKey("/Rect", rect);
        widget.replaceKey("/P", pageObject);
        if (!page.mk.empty()) widget.replaceKey("/MK", QPDFObjectHandle::parse(page.mk));
        widget = qpdf.makeIndirectObject(widget);
        ZvObj* appearance = make(document->asDoc(), document->wrap(widget));
        // On refusal the document is closed and an empty path is returned, which the tests read as
        // the host refusing.
        if (appearance == nullptr) {
            host_.closeDocument(document);
            return {};
        }
        widget.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
        // /AP is created fresh, and its /N is the appearance's underlying qpdf handle.
        widget.getKey("/AP").replaceKey("/N", appearance->handle);
        // The widget is both the page's only annotation and the AcroForm's only field.
        pageObject.replaceKey("/Annots", QPDFObjectHandle::newArray({widget}));
        qpdf.getRoot().replaceKey("/AcroForm", QPDFObjectHandle::parse("<< /SigFlags 3 >>"));
        qpdf.getRoot().getKey("/AcroForm").replaceKey("/Fields", QPDFObjectHandle::newArray({widget}));
        const fs::path out = scratch_ / (name + ".pdf");
        QPDFWriter writer(qpdf, out.c_str());
        // Uncompressed streams, data kept as it is and a fixed /ID make the file's size depend
        // only on its objects. That lets two writes be compared byte for byte in size.
        writer.setCompressStreams(false);
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.setStaticID(true);
        writer.write();
        host_.closeDocument(document);
        // For a look at what a failing test drew.
        if (const char* keep = std::getenv("ZV_APPEARANCE_KEEP"))
            fs::copy_file(out, fs::path(keep) / out.filename(), fs::copy_options::overwrite_existing);
        return out;
    }

    static void expectChecks(const fs::path& pdf) {
        const Command check = run("qpdf --check " + sh(pdf));
        // qpdf --check must exit with 0, and its output is shown if it does not.
        EXPECT_EQ(check.exitCode, 0) << check.output;
    }

    // The page's text with every run of white space made one space: a
    // narrow box wraps lines between any two words.
    static std::string extracted(const fs::path& pdf) {
        std::string out;
        for (char c : run("pdftotext -q " + sh(pdf) + " -").output) {
            const bool space = c == ' ' || c == '\n' || c == '\f';
            // A white-space character is added only after a non-space, so runs collapse to one
            // space and leading white space is dropped. Tabs are left as they are.
            if (!space || (!out.empty() && out.back() != ' ')) out += space ? ' ' : c;
        }
        return out;
    }
    // The pdffonts listing, searched for subset font names and their type, encoding and flags.
    static std::string fonts(const fs::path& pdf) { return run("pdffonts " + sh(pdf)).output; }

    Scratch scratch_;
    zv::host::Host host_;
    // Members are built in declaration order, so host_ exists before plugin_ takes its tables from
    // it.
    PluginSide plugin_{host_};
};

}  // namespace hosttest
