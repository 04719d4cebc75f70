// Where zvpdfutil sign puts a stamp, on the real road (host, plug-in, core,
// test PKI): boxes off the page's crop box, too small to read, on a page
// past the end or on a turned page are refused with the host's sentence,
// the source untouched and nothing in the output folder; boxes exactly at
// the minimum or on the crop box's edge are signed where they were asked.

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include "ProgramRun.h"
#include "ScratchSigner.h"
#include "batch/BatchTestSupport.h"
#include "support/PdfBuilder.h"
#include "support/TestPki.h"

using namespace utiltest;
using batchtest::logLines;
using batchtest::names;
using batchtest::onlyFile;
using batchtest::readFile;
using batchtest::Scratch;
using batchtest::writeFile;

namespace {

// One page of media box 595 x 842 and crop box [50 50 545 792], both
// inherited from the page tree's node, turned by `rotate`.
// With `inherited`, the /Rotate sits on the page tree's node as well.
std::string croppedPage(int rotate, bool inherited = false) {
    testsupport::PdfBuilder pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    const std::string text = "BT /F1 24 Tf 72 700 Td (Page 1) Tj ET";
    const std::string turn = " /Rotate " + std::to_string(rotate);
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [4 0 R] /Count 1 /MediaBox [0 0 595 842] /CropBox [50 50 545 792]" +
            (inherited ? turn : "") + " >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.add("<< /Type /Page /Parent 2 0 R" + (inherited ? std::string() : turn) +
            " /Contents 5 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    pdf.add("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    return pdf.finish();
}

// The /Rect of the document's signature widgets.
std::vector<std::vector<double>> signatureRects(const fs::path& file) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    std::vector<std::vector<double>> rects;
    for (QPDFObjectHandle page : pdf.getAllPages()) {
        QPDFObjectHandle annots = page.getKey("/Annots");
        for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
            QPDFObjectHandle a = annots.getArrayItem(i);
            if (!a.getKey("/FT").isName() || a.getKey("/FT").getName() != "/Sig") continue;
            std::vector<double> r;
            for (QPDFObjectHandle n : a.getKey("/Rect").getArrayAsVector()) r.push_back(n.getNumericValue());
            rects.push_back(r);
        }
    }
    return rects;
}

// The normal appearance of the document's first signature widget, unparsed.
std::string signatureAppearance(const fs::path& file) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    for (QPDFObjectHandle page : pdf.getAllPages()) {
        QPDFObjectHandle annots = page.getKey("/Annots");
        for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
            QPDFObjectHandle a = annots.getArrayItem(i);
            if (a.getKey("/FT").isName() && a.getKey("/FT").getName() == "/Sig")
                return a.getKey("/AP").getKey("/N").getDict().unparseResolved();
        }
    }
    return {};
}

struct Stamp {
    const char* name;
    int rotate;
    std::vector<std::string> options;  // --page, --X, --Y, --width, --height
    std::string logLine;               // refused: the log's line; signed: empty
    std::vector<double> rect;          // signed: the widget's /Rect
};

const std::string kSigned = "[+] Документ подписан.";
const std::string kOff = " выходит за границы страницы 1 [50 50 545 792]";
const std::string kKeep = ": поместите его на страницу.";

const Stamp kStamps[] = {
    {"far off the page", 0, {"--X", "5000"}, "[-] Прямоугольник подписи [5000 100 5200 200]" + kOff + kKeep, {}},
    {"across the right edge", 0, {"--X", "400"}, "[-] Прямоугольник подписи [400 100 600 200]" + kOff + kKeep, {}},
    {"across the top edge", 0, {"--Y", "700"}, "[-] Прямоугольник подписи [100 700 300 800]" + kOff + kKeep, {}},
    {"left of the crop box, on the media box",
     0,
     {"--X", "20"},
     "[-] Прямоугольник подписи [20 100 220 200]" + kOff + kKeep,
     {}},
    {"20 by 10",
     0,
     {"--width", "20", "--height", "10"},
     "[-] Прямоугольник подписи [100 100 120 110] на странице 1 [50 50 545 792] слишком мал для чтения: нужно не "
     "меньше 36 на 18 пунктов на показанной странице.",
     {}},
    {"a page past the end", 0, {"--page", "3"}, "[-] Страница 3 вне документа: страниц в документе: 1.", {}},
    // Turned by 90 the page shows 742 x 495; X and Y stay the page's own.
    {"turned: fits only the shown frame",
     90,
     {"--X", "600"},
     "[-] Прямоугольник подписи [600 100 800 200]" + kOff + " (повернута на 90 градусов)" + kKeep,
     {}},
    {"turned: 40 by 20 shows 20 by 40",
     90,
     {"--width", "40", "--height", "20"},
     "[-] Прямоугольник подписи [100 100 140 120] на странице 1 [50 50 545 792] (повернута на 90 градусов) слишком "
     "мал для чтения: нужно не меньше 36 на 18 пунктов на показанной странице.",
     {}},
    {"turned: fits only the page's own frame", 90, {"--Y", "600", "--height", "150"}, "", {100, 600, 300, 750}},
    {"turned: 20 by 40 shows 40 by 20", 90, {"--width", "20", "--height", "40"}, "", {100, 100, 120, 140}},
    {"exactly the minimum", 0, {"--width", "36", "--height", "18"}, "", {100, 100, 136, 118}},
    {"exactly the crop box",
     0,
     {"--X", "50", "--Y", "50", "--width", "495", "--height", "742"},
     "",
     {50, 50, 545, 792}},
    {"on the upper right corner", 0, {"--X", "345", "--Y", "692"}, "", {345, 692, 545, 792}},
};

class StampGeometryEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(scratch_ / "home");
        env_ = scratchEnvironment(scratch_.path());
        storeSigner(env_, "ee-2012-256");
    }

    // zvpdfutil sign of the folder `run` with the statutory stamp.
    ProgramResult sign(const fs::path& run, const std::vector<std::string>& stamp) {
        std::vector<std::string> argv{ZV_UTIL_PROGRAM,
                                      "sign",
                                      "-i",
                                      (run / "in").string(),
                                      "-o",
                                      (run / "out").string(),
                                      "-e",
                                      (run / "err").string(),
                                      "-r",
                                      (run / "logs").string(),
                                      "-c",
                                      TestPki::path("ee-2012-256.cer").string(),
                                      "-A",
                                      "law"};
        argv.insert(argv.end(), stamp.begin(), stamp.end());
        return runProgram(argv, env_);
    }

    Scratch scratch_;
    EnvChanges env_;
};

TEST_F(StampGeometryEndToEnd, StampsAreSignedOnlyWithinTheCropBoxAndReadable) {
    int n = 0;
    for (const Stamp& c : kStamps) {
        SCOPED_TRACE(c.name);
        const fs::path run = scratch_ / ("run" + std::to_string(++n));
        fs::create_directories(run / "in");
        const std::string source = croppedPage(c.rotate);
        writeFile(run / "in" / "a.pdf", source);
        const ProgramResult r = sign(run, c.options);
        EXPECT_EQ(readFile(run / "in" / "a.pdf"), source) << "the source was modified";
        if (c.logLine.empty()) {
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(logLines(onlyFile(run / "logs")), (std::vector<std::string>{"a.pdf", kSigned}));
            EXPECT_EQ(signatureRects(run / "out" / "a.pdf"), std::vector<std::vector<double>>{c.rect});
            continue;
        }
        // A message from the script: NTE_FAIL, exit status 125.
        EXPECT_EQ(r.status, 125) << r.out << r.err;
        EXPECT_NE(r.err.find("Exception: 0x80090020"), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("Document: 1 a.pdf ...  Failed"), std::string::npos) << r.out;
        EXPECT_EQ(logLines(onlyFile(run / "logs")), (std::vector<std::string>{"a.pdf", c.logLine}));
        EXPECT_EQ(names(run / "out"), std::vector<std::string>{});
        EXPECT_EQ(names(run / "err"), std::vector<std::string>{"a.pdf"});
        EXPECT_EQ(readFile(run / "err" / "a.pdf"), source);
    }
}

TEST_F(StampGeometryEndToEnd, SizesAndPagesBelowOneAreUsageErrors) {
    const struct {
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {{"--width", "0"}, "zvpdfutil sign: `--width' must be a positive number of points, not 0\n"},
        {{"--width", "-50"}, "zvpdfutil sign: `--width' must be a positive number of points, not -50\n"},
        {{"--height", "0"}, "zvpdfutil sign: `--height' must be a positive number of points, not 0\n"},
        {{"--page", "0"}, "zvpdfutil sign: `--page' counts pages from 1, not 0\n"},
        {{"--width", "-1", "--height", "-1", "--page", "-1"},
         "zvpdfutil sign: `--width' must be a positive number of points, not -1\n"
         "zvpdfutil sign: `--height' must be a positive number of points, not -1\n"
         "zvpdfutil sign: `--page' counts pages from 1, not -1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const fs::path run = scratch_ / "usage";
        fs::remove_all(run);
        fs::create_directories(run / "in");
        const std::string source = croppedPage(0);
        writeFile(run / "in" / "a.pdf", source);
        const ProgramResult r = sign(run, c.options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // Refused before any folder, log or document is touched.
        EXPECT_EQ(names(run), std::vector<std::string>{"in"});
        EXPECT_EQ(readFile(run / "in" / "a.pdf"), source);
    }
}

// A page that takes its /Rotate from the page tree gets the stamp drawn
// as on a page carrying the same /Rotate itself (upright as shown).
TEST_F(StampGeometryEndToEnd, InheritedRotationTurnsTheStampAsItsOwnDoes) {
    for (int rotate : {90, 180, 270}) {
        SCOPED_TRACE(rotate);
        std::string appearance[2];
        for (bool inherited : {false, true}) {
            const fs::path run = scratch_ / ("turn" + std::to_string(rotate) + (inherited ? "i" : "o"));
            fs::create_directories(run / "in");
            writeFile(run / "in" / "a.pdf", croppedPage(rotate, inherited));
            const ProgramResult r = sign(run, {});
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            appearance[inherited] = signatureAppearance(run / "out" / "a.pdf");
        }
        EXPECT_EQ(appearance[1], appearance[0]);
        EXPECT_NE(appearance[0], "");
    }
}

}  // namespace
