/*
 * Draws a template's stamp on a one-page PDF and turns that page into a PNG. writeTemplatePreview
 * writes a blank page larger than the field by a margin on each side and opens it as a
 * PdfDocument. It fills the template's texts from sampleFacts and has AppearanceService lay them
 * out, puts any JPEG picture under them, wraps the result with the frame colours, and places that
 * form on the page before writing the PDF. renderPreview then runs pdftoppm on the written file.
 * The temporary blank file lives only as long as the call.
 */
#include "host/appearance/TemplatePreview.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "host/appearance/AppearanceService.h"
#include "host/document/PdfDocument.h"
#include "host/plugins/HostText.h"

extern char** environ;

namespace zv::host {
namespace {

namespace fs = std::filesystem;

constexpr double kMargin = 12;

std::string num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

// 16.16 fixed point, e.g. 1.5 gives 98304; lround picks the nearest step.
ZvFixed fixed(double v) { return static_cast<ZvFixed>(std::lround(v * 65536.0)); }

// Whole points from the field's lower-left corner, as the handler reads them.
struct Points {
    double left, top, right, bottom;
};

Points pointsOf(const TemplateBox& box, bool fractions, double width, double height) {
    // Fractions scale by the field's size, while points pass unchanged; e.g. box [0.1, 0.9, 0.9,
    // 0.1] in a 200 x 80 field gives 20, 72, 180, 8.
    const double sx = fractions ? width : 1, sy = fractions ? height : 1;
    return {std::round(box[0] * sx), std::round(box[1] * sy), std::round(box[2] * sx), std::round(box[3] * sy)};
}

// What the handler shows for its own fields, with the sample's values.
std::u16string handlerField(const std::string& field, const SignerFacts& f) {
    if (field == "CN") return f.signer;
    if (field == "DN") return u"CN=" + f.signer + u", O=" + f.organisation + u", C=RU";
    if (field == "ValidityPeriod") return f.validFrom + u" - " + f.validTo;
    if (field == "SerialNumber") return f.serial;
    if (field == "Reason") return u"Причина: " + f.reason;
    // Any field name not matched above, Location included, falls through to the location text.
    return u"Местонахождение: " + f.location;
}

// Width and height of a baseline or progressive JPEG from its frame header.
std::optional<std::pair<int, int>> jpegSize(const std::string& bytes) {
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8)
        return std::nullopt;
    std::size_t at = 2;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // Walks the segments after the start marker by their two-byte big-endian lengths; the at + 9
    // bound keeps reads up to byte(at + 8) within the buffer.
    while (at + 9 < bytes.size()) {
        if (byte(at) != 0xFF) return std::nullopt;
        const unsigned char marker = byte(at + 1);
        const std::size_t length = static_cast<std::size_t>(byte(at + 2) << 8 | byte(at + 3));
        // Markers 0xC0 to 0xC2 are the baseline, extended and progressive frame headers. In them
        // the precision byte sits at at+4, the height at at+5..6 and the width at at+7..8, and the
        // width is returned first.
        if (marker >= 0xC0 && marker <= 0xC2)
            return std::make_pair(byte(at + 7) << 8 | byte(at + 8), byte(at + 5) << 8 | byte(at + 6));
        at += 2 + length;
    }
    return std::nullopt;
}

// The picture as the handler places it: scaled to fit its box, at the box's
// lower-left corner, under the texts.
QPDFObjectHandle withPicture(QPDF& qpdf, QPDFObjectHandle content, const TemplateImage& image, const Points& box) {
    std::ifstream in(image.file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto size = jpegSize(bytes);
    // An unreadable file gives no bytes and so raises the same not-a-JPEG error.
    if (!size || size->first == 0 || size->second == 0)
        throw TemplateError("the picture " + image.file.string() + " is not a JPEG file");
    QPDFObjectHandle picture = QPDFObjectHandle::newStream(&qpdf, bytes);
    QPDFObjectHandle dict = picture.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    dict.replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(size->first));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(size->second));
    // One scale for both axes keeps the aspect ratio. E.g. a 400 x 100 picture in a 160 x 64 box
    // takes s = min(0.4, 0.64) = 0.4 and is drawn 160 x 40 at the box's lower-left corner.
    const double s = std::min((box.right - box.left) / size->first, (box.top - box.bottom) / size->second);
    const std::string place = "q " + num(s * size->first) + " 0 0 " + num(s * size->second) + " " + num(box.left) +
                              " " + num(box.bottom) + " cm /ZvPreviewPicture Do Q\n";
    QPDFObjectHandle resources = content.getDict().getKey("/Resources");
    if (!resources.getKey("/XObject").isDictionary())
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    resources.getKey("/XObject").replaceKey("/ZvPreviewPicture", picture);
    const auto data = content.getStreamData(qpdf_dl_all);
    // The placing goes before the existing stream, so the picture is painted first, under the
    // texts.
    const std::string drawn = place + std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    content.replaceStreamData(drawn, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return content;
}

std::string blankPdf(double width, double height) {
    std::ostringstream pdf;
    std::vector<std::size_t> offsets;
    pdf << "%PDF-1.7\n";
    auto object = [&](const std::string& body) {
        // Object numbers are 1, 2, 3 in the order of writing, and each offset is recorded before
        // its object so the xref can point at it.
        offsets.push_back(static_cast<std::size_t>(pdf.tellp()));
        pdf << offsets.size() << " 0 obj\n" << body << "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(width) + " " + num(height) + "] >>");
    const std::size_t xref = static_cast<std::size_t>(pdf.tellp());
    pdf << "xref\n0 " << offsets.size() + 1 << "\n0000000000 65535 f \n";
    for (const std::size_t o : offsets) {
        char line[24];
        // Each xref entry must be exactly 20 bytes: a ten-digit offset, the generation, 'n' and a
        // two-byte end of line.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf << line;
    }
    pdf << "trailer\n<< /Size " << offsets.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
    return pdf.str();
}

}  // namespace

SignerFacts sampleFacts() {
    SignerFacts f;
    f.signer = u"ООО \"Образец\"";
    f.person = u"Иванов Иван Иванович";
    f.organisation = u"ООО \"Образец\"";
    f.inn = u"7700000000";
    f.serial = u"01A2B3C4D5E6F708";
    f.validFrom = u"01.01.2026";
    f.validTo = u"01.01.2027";
    f.date = u"14.12.2026";
    f.time = u"12:00";
    f.reason = u"Согласовано";
    f.location = u"Москва";
    return f;
}

void writeTemplatePreview(const StampTemplate& stamp, double width, double height, const fs::path& pdf) {
    if (stamp.statutory)
        throw TemplateError("template \"" + stamp.name +
                            "\" is the statutory stamp, which the signature handler draws itself: sign a "
                            "scratch document to see it");
    // Written as a negated range so that NaN is refused as well.
    if (!(width >= 10 && height >= 10 && width <= 2000 && height <= 2000))
        throw TemplateError("the preview's width and height are 10..2000 points");
    const fs::path blank = pdf.string() + ".blank";
    {
        std::ofstream out(blank, std::ios::binary);
        out << blankPdf(width + 2 * kMargin, height + 2 * kMargin);
        if (!out) throw TemplateError("cannot write " + blank.string());
    }
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code e;
            fs::remove(path, e);
        }
    } removeBlank{blank};
    std::unique_ptr<PdfDocument> document = PdfDocument::open(blank);
    QPDF& qpdf = document->qpdf();

    const SignerFacts facts = sampleFacts();
    std::vector<std::unique_ptr<ZvText_>> texts;
    // chain is sized up front and the texts are kept behind unique_ptr, so the next and text
    // pointers into them stay valid while the loop fills them.
    std::vector<ZvLayoutEntry> chain(stamp.texts.size());
    for (std::size_t i = 0; i < stamp.texts.size(); ++i) {
        const TemplateText& t = stamp.texts[i];
        texts.push_back(std::make_unique<ZvText_>(
            ZvText_{t.field.empty() ? fillPlaceholders(t.text, facts) : handlerField(t.field, facts)}));
        const Points p = pointsOf(t.box, stamp.fractions, width, height);
        chain[i].box = ZvFixedRect{fixed(p.left), fixed(p.top), fixed(p.right), fixed(p.bottom)};
        chain[i].text = texts.back().get();
        // A fontSize of 0 passes through as 0, which the template header defines as the largest
        // size that fits.
        chain[i].fontSize = fixed(t.fontSize);
        chain[i].opacity = 1;
        // The entries form a singly linked list in the template's order, ending with nullptr.
        chain[i].next = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
    }
    // The layout box spans the whole field, given as left, top, right, bottom with y upwards.
    const ZvFixedRect box{0, fixed(height), fixed(width), 0};
    QPDFObjectHandle content = AppearanceService::layout(*document, stamp.font.empty() ? "Helvetica" : stamp.font,
                                                         chain.empty() ? nullptr : &chain.front(), box);
    if (stamp.image)
        content = withPicture(qpdf, content, *stamp.image, pointsOf(stamp.image->box, stamp.fractions, width, height));

    LayeredRequest layered;
    layered.content = content;
    layered.width = width;
    layered.height = height;
    if (stamp.frame.background) {
        layered.colors.hasBackgroundColor = 1;
        layered.colors.background[0] = static_cast<float>(stamp.frame.background->r);
        layered.colors.background[1] = static_cast<float>(stamp.frame.background->g);
        layered.colors.background[2] = static_cast<float>(stamp.frame.background->b);
    }
    if (stamp.frame.border) {
        layered.colors.hasBorderColor = 1;
        layered.colors.border[0] = static_cast<float>(stamp.frame.border->r);
        layered.colors.border[1] = static_cast<float>(stamp.frame.border->g);
        layered.colors.border[2] = static_cast<float>(stamp.frame.border->b);
        layered.border.width = static_cast<float>(stamp.frame.width);
    }
    QPDFObjectHandle appearance = AppearanceService::wrapLayered(*document, layered);

    QPDFObjectHandle page = document->page(0);
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Stamp", appearance);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    // The page gets a fresh resource dictionary that holds only the stamp form.
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                     &qpdf, "q 1 0 0 1 " + num(kMargin) + " " + num(kMargin) + " cm /Stamp Do Q\n"));
    QPDFWriter writer(qpdf, pdf.c_str());
    writer.write();
}

void renderPreview(const fs::path& pdf, const fs::path& png) {
    std::string stem = png.string();
    // pdftoppm -singlefile appends .png to the name it is given, so a trailing .png is stripped
    // first. E.g. out.png becomes out and needs no rename, while out.img is written as out.img.png
    // and renamed below.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
    std::vector<std::string> words{"pdftoppm", "-png", "-singlefile", "-r", "144", pdf.string(), stem};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks pdftoppm up on PATH and passes this process's environment.
    if (::posix_spawnp(&pid, "pdftoppm", nullptr, nullptr, argv.data(), environ) != 0)
        throw TemplateError("pdftoppm cannot be run (it comes with poppler-utils)");
    int status = 0;
    // Waiting is retried when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw TemplateError("pdftoppm could not render the preview");
    if (stem + ".png" != png.string()) {
        std::error_code e;
        fs::rename(stem + ".png", png, e);
        if (e) throw TemplateError("cannot write " + png.string());
    }
}

}  // namespace zv::host
