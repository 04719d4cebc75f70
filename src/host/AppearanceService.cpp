/*
 * Builds PDF form XObjects for signature appearances with qpdf. layout walks a linked list of
 * entries and writes them into one content stream. It clips each text entry to its box in a single
 * Helvetica font named ZvF1, and replays each stream entry's decoded operators shifted to its box.
 * wrapLayered nests such a stream as n2 under an FRM form, inside a top form that carries the
 * rotation matrix. Every form is made by one helper that sets its type, bounding box and
 * resources.
 */
#include "host/AppearanceService.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/HostText.h"
#include "host/PdfDocument.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

// A longer chain, including one whose next pointers loop, makes layout throw.
constexpr int kMaxEntries = 1000;
constexpr double kLineHeight = 1.15;
constexpr double kAverageWidth = 0.55;  // of the font size, for Helvetica text

// Writes at most four decimals and cuts trailing zeros: 1.5 is written "1.5". 10 goes from
// "10.0000" to "10." to "10", because the dot stops the trimming. -0.00001 rounds to "-0.0000" and
// ends as "0".
std::string num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    std::string s = buffer;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// 16.16 fixed point: 65536 is 1.0 and 98304 is 1.5.
double fromFixed(ZvFixed v) { return v / 65536.0; }

// Latin-1 as WinAnsiEncoding shows it; anything else as '?'.
std::string pdfLiteral(const std::u16string& line) {
    // One byte per UTF-16 unit, so C0 controls and 0x7F to 0x9F also become '?'. Parentheses and
    // backslashes are escaped to keep the literal balanced, so u"a(b" gives (a\(b).
    std::string out = "(";
    for (char16_t c : line) {
        const unsigned char b = (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF) ? static_cast<unsigned char>(c) : '?';
        if (b == '(' || b == ')' || b == '\\') out += '\\';
        out += static_cast<char>(b);
    }
    return out + ")";
}

// "a\r\nb" gives "a" and "b". There is always at least one line, and a trailing line feed adds an
// empty one.
std::vector<std::u16string> lines(const std::u16string& text) {
    std::vector<std::u16string> out(1);
    for (char16_t c : text) {
        if (c == u'\n')
            out.emplace_back();
        else if (c != u'\r')
            out.back() += c;
    }
    return out;
}

QPDFObjectHandle rect(double l, double b, double r, double t) {
    QPDFObjectHandle a = QPDFObjectHandle::newArray();
    for (double v : {l, b, r, t}) a.appendItem(QPDFObjectHandle::newReal(v, 4));
    return a;
}

QPDFObjectHandle form(PdfDocument& document, const std::string& content, double width, double height,
                      QPDFObjectHandle resources) {
    document.reserveObjectNumbers();
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&document.qpdf(), content);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/FormType", QPDFObjectHandle::newInteger(1));
    dict.replaceKey("/BBox", rect(0, 0, width, height));
    dict.replaceKey("/Resources", resources.isDictionary() ? resources : QPDFObjectHandle::newDictionary());
    return stream;
}

}  // namespace

QPDFObjectHandle AppearanceService::layout(PdfDocument& document, const ZvLayoutRequest& request,
                                           const ZvLayoutEntry* first, const ZvFixedRect& box) {
    (void)request;  // one font here; the request's font is honoured by the full service
    // The form size comes from the request box, clamped at zero when its edges are reversed; entry
    // boxes are instead normalised with min and max.
    const double width = std::max(0.0, fromFixed(box.right) - fromFixed(box.left));
    const double height = std::max(0.0, fromFixed(box.top) - fromFixed(box.bottom));
    std::string content;
    int count = 0;
    for (const ZvLayoutEntry* e = first; e != nullptr; e = e->next) {
        if (++count > kMaxEntries) throw HostError(Zarvena::win::ERROR_INVALID_DATA, "the layout chain does not end");
        const double l = fromFixed(std::min(e->box.left, e->box.right));
        const double r = fromFixed(std::max(e->box.left, e->box.right));
        const double b = fromFixed(std::min(e->box.top, e->box.bottom));
        const double t = fromFixed(std::max(e->box.top, e->box.bottom));
        if (e->stream != nullptr) {
            if (!e->stream->handle.isStream()) continue;
            // Decoded so the operators can be copied as text; the q/Q pair keeps their graphics
            // state from reaching later entries.
            std::shared_ptr<Buffer> data = e->stream->handle.getStreamData(qpdf_dl_generalized);
            content += "q 1 0 0 1 " + num(l) + ' ' + num(b) + " cm\n";
            content.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
            content += "\nQ\n";
        } else if (e->text != nullptr && !e->text->text.empty()) {
            const auto textLines = lines(e->text->text);
            // Starts at 1 so that lines which are all empty cannot divide by zero below.
            std::size_t longest = 1;
            for (const auto& line : textLines) longest = std::max(longest, line.size());
            double size = fromFixed(e->fontSize);
            if (size <= 0) {
                // Picks the largest size at which every line fits the height and the longest line
                // fits the width. For a 100 by 30 box with two lines, the longest 10 units, min(30
                // / 2.3, 100 / 5.5) is 13.04. A zero-height box clamps to 1.
                size = std::min((t - b) / (textLines.size() * kLineHeight), (r - l) / (longest * kAverageWidth));
                size = std::clamp(size, 1.0, 72.0);
            }
            content += "q " + num(l) + ' ' + num(b) + ' ' + num(r - l) + ' ' + num(t - b) + " re W n\nBT /ZvF1 " +
                       num(size) + " Tf 0 g\n";
            // The first baseline sits one font size below the box top.
            double y = t - size;
            for (const auto& line : textLines) {
                content += "1 0 0 1 " + num(l) + ' ' + num(y) + " Tm " + pdfLiteral(line) + " Tj\n";
                y -= size * kLineHeight;
            }
            content += "ET Q\n";
        }
    }
    QPDFObjectHandle font = QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                                    "/Encoding /WinAnsiEncoding >>");
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/ZvF1", font);
    resources.replaceKey("/Font", fonts);
    resources.replaceKey("/ProcSet", QPDFObjectHandle::parse("[/PDF /Text /ImageC]"));
    QPDFObjectHandle result = form(document, content, width, height, resources);
    result.getDict().replaceKey("/Matrix", QPDFObjectHandle::parse("[1 0 0 1 0 0]"));
    return result;
}

QPDFObjectHandle AppearanceService::wrapLayered(PdfDocument& document, QPDFObjectHandle content, int rotation) {
    if (!content.isStream()) throw HostError(Zarvena::win::ERROR_INVALID_PARAMETER, "no appearance content");
    double width = 0, height = 0;
    // A missing or malformed BBox leaves the wrapper 0 by 0. Non-numeric items count as 0, and
    // fabs accepts corners in either order.
    QPDFObjectHandle bbox = content.getDict().getKey("/BBox");
    if (bbox.isArray() && bbox.getArrayNItems() == 4) {
        std::vector<double> v;
        for (int i = 0; i < 4; ++i) v.push_back(bbox.getArrayItem(i).isNumber() ? bbox.getArrayItem(i).getNumericValue() : 0);
        width = std::fabs(v[2] - v[0]);
        height = std::fabs(v[3] - v[1]);
    }
    QPDFObjectHandle n0 = form(document, "% DSBlank\n", 100, 100, QPDFObjectHandle::newDictionary());
    QPDFObjectHandle frmResources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle frmObjects = QPDFObjectHandle::newDictionary();
    frmObjects.replaceKey("/n0", n0);
    frmObjects.replaceKey("/n2", content);
    frmResources.replaceKey("/XObject", frmObjects);
    QPDFObjectHandle frm =
        form(document, "q 1 0 0 1 0 0 cm /n0 Do Q\nq 1 0 0 1 0 0 cm /n2 Do Q\n", width, height, frmResources);
    QPDFObjectHandle topResources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle topObjects = QPDFObjectHandle::newDictionary();
    topObjects.replaceKey("/FRM", frm);
    topResources.replaceKey("/XObject", topObjects);
    QPDFObjectHandle top = form(document, "q 1 0 0 1 0 0 cm /FRM Do Q\n", width, height, topResources);
    // rotation turns the content clockwise, so it stands upright on a page
    // that is shown turned the other way.
    const char* matrix = "[1 0 0 1 0 0]";
    // -90 becomes 270 and 450 becomes 90; angles that are not multiples of 90 keep the identity
    // matrix.
    switch (((rotation % 360) + 360) % 360) {
        case 90: matrix = "[0 -1 1 0 0 0]"; break;
        case 180: matrix = "[-1 0 0 -1 0 0]"; break;
        case 270: matrix = "[0 1 -1 0 0 0]"; break;
        default: break;
    }
    top.getDict().replaceKey("/Matrix", QPDFObjectHandle::parse(matrix));
    return top;
}

QPDFObjectHandle AppearanceService::blank(PdfDocument& document, double width, double height) {
    // Negative sizes give a 0 by 0 bounding box.
    return form(document, "", std::max(0.0, width), std::max(0.0, height), QPDFObjectHandle::newDictionary());
}

}  // namespace zv::host
