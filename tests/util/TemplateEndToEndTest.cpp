// The installed stamp templates on the real road: zvpdfutil with
// -A template --template-name NAME, the host filling the template, the real
// plug-in drawing it, on pages turned every way. The stamps are checked with
// qpdf, pdftotext and a raster of the page, and saved as screenshots.

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cctype>

#include "ProgramRun.h"
#include "ScratchSigner.h"
#include "batch/BatchTestSupport.h"
#include "host/HostTestSupport.h"
#include "support/TestPki.h"

using namespace utiltest;
using batchtest::names;
using batchtest::readFile;
using batchtest::Scratch;
using batchtest::writeFile;

namespace {

// A page rendered at 72 dpi, one pixel per point, y upwards.
class PageRaster {
public:
    // Runs pdftoppm at 72 dpi so that one pixel is one point, then reads the binary PPM it writes
    // as work/page.ppm. The header is four whitespace-separated tokens: P6, width, height and the
    // maximum value. If pdftoppm fails or the header is not P6, width_ and height_ stay 0. ink()
    // then counts nothing, and callers catch this with ASSERT_GT(width(), 0).
    explicit PageRaster(const fs::path& pdf, const fs::path& work) {
        const hosttest::Command c =
            hosttest::run("pdftoppm -r 72 -singlefile " + hosttest::sh(pdf) + " " + hosttest::sh(work / "page"));
        if (c.exitCode != 0) {
            ADD_FAILURE() << c.output;
            return;
        }
        const std::string ppm = readFile(work / "page.ppm");
        std::size_t at = 0;
        // Reads one header token: it skips leading whitespace and stops at the next whitespace,
        // leaving `at` on that whitespace byte.
        auto token = [&]() {
            while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
            const std::size_t start = at;
            while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
            return ppm.substr(start, at - start);
        };
        if (token() != "P6") return;
        width_ = std::stoi(token());
        height_ = std::stoi(token());
        // The maximum value is read only to move past it; ink() takes three bytes per pixel, which
        // holds for a maximum of 255.
        token();
        // `at` is on the single whitespace byte that ends the header, and +1 skips it. The token
        // reader cannot be used here, because binary pixel data may itself begin with whitespace
        // bytes.
        pixels_ = ppm.substr(at + 1);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixels darker than the paper in [left, right) x [bottom, top).
    int ink(double left, double bottom, double right, double top) const {
        int n = 0;
        for (int y = 0; y < height_; ++y) {
            const double py = height_ - y - 0.5;
            if (py < bottom || py >= top) continue;
            for (int x = 0; x < width_; ++x) {
                const double px = x + 0.5;
                if (px < left || px >= right) continue;
                // Pixels are stored row by row, three bytes each, so pixel (x, y) starts at 3 * (y
                // * width + x).
                const auto* p = reinterpret_cast<const unsigned char*>(pixels_.data()) + 3 * (y * width_ + x);
                n += p[0] + p[1] + p[2] < 600;
            }
        }
        return n;
    }

private:
    int width_ = 0, height_ = 0;
    std::string pixels_;
};

// The signature widget's rectangle as the turned page shows it: left,
// bottom, right, top.
std::array<double, 4> shownRect(const fs::path& file, int rotation) {
    // Takes the first annotation of the first page as the signature widget. It maps the widget's
    // corners into the frame the turned page shows, taking the media box as 595 x 842 at the
    // origin. Rotation 90 sends (x, y) to (y, 595 - x), so corner (330, 40) becomes (40, 265).
    // Turning can swap which corner is lower-left, so min and max rebuild the box.
    QPDF pdf;
    pdf.processFile(file.c_str());
    QPDFObjectHandle page = pdf.getAllPages().at(0);
    const QPDFObjectHandle::Rectangle r = page.getKey("/Annots").getArrayItem(0).getKey("/Rect").getArrayAsRectangle();
    const double w = 595, h = 842;
    auto turn = [&](double x, double y) -> std::pair<double, double> {
        switch (rotation) {
            case 90:
                return {y, w - x};
            case 180:
                return {w - x, h - y};
            case 270:
                return {h - y, x};
            default:
                return {x, y};
        }
    };
    const auto a = turn(r.llx, r.lly), b = turn(r.urx, r.ury);
    return {std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first),
            std::max(a.second, b.second)};
}

class TemplateEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto* d : {"in", "home"}) fs::create_directories(scratch_ / d);
        env_ = scratchEnvironment(scratch_.path());
        // With XDG_DATA_HOME unset, the data folder falls back to HOME/.local/share, which is
        // where the broken-template test writes its template.
        env_["XDG_DATA_HOME"] = std::nullopt;
        storeSigner(env_, "ee-legal");
    }
    // Each run asks for the same box, 230 x 110 at (330, 40) on page 1, with a reason and a
    // location, so only the template name changes between runs.
    ProgramResult signWith(const std::string& name) {
        return runProgram({ZV_UTIL_PROGRAM,
                           "sign",
                           "-i",
                           (scratch_ / "in").string(),
                           "-o",
                           (scratch_ / "out").string(),
                           "-e",
                           (scratch_ / "err").string(),
                           "-r",
                           (scratch_ / "logs").string(),
                           "-c",
                           TestPki::path("ee-legal.cer").string(),
                           "-A",
                           "template",
                           "--template-name",
                           name,
                           "-R",
                           "Согласовано",
                           "-L",
                           "Москва",
                           "--page",
                           "1",
                           "--X",
                           "330",
                           "--Y",
                           "40",
                           "--width",
                           "230",
                           "--height",
                           "110"},
                          env_);
    }

    Scratch scratch_;
    EnvChanges env_;
};

TEST_F(TemplateEndToEnd, EachInstalledTemplateStampsPagesTurnedEveryWay) {
    const struct {
        const char* name;
        const char* shows;  // pdftotext finds this
    } templates[] = {
        {"statutory", "Владелец: Волков Андрей Николаевич"},
        {"compact", "Подписано ЭП: Волков Андрей Николаевич,"},
        {"organisation", "ООО \"Ромашка\" ИНН 7701234567 Владелец: Волков Андрей Николаевич"},
    };
    // One input file per rotation, so a single batch run per template stamps all four turned
    // pages.
    const int rotations[] = {0, 90, 180, 270};
    for (const int rotation : rotations)
        writeFile(scratch_ / "in" / ("r" + std::to_string(rotation) + ".pdf"), hosttest::handmadePdf(1, rotation));
    fs::create_directories(ZV_SCREENSHOT_DIR);
    for (const auto& t : templates) {
        SCOPED_TRACE(t.name);
        // Clearing out and logs lets each template's run start with empty output and a fresh log.
        fs::remove_all(scratch_ / "out");
        fs::remove_all(scratch_ / "logs");
        const ProgramResult r = signWith(t.name);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        for (const int rotation : rotations) {
            SCOPED_TRACE(rotation);
            const std::string leaf = "r" + std::to_string(rotation) + ".pdf";
            const fs::path file = scratch_ / "out" / leaf;
            // The source must still match the generated page byte for byte after signing.
            EXPECT_EQ(readFile(scratch_ / "in" / leaf), hosttest::handmadePdf(1, rotation));
            const hosttest::Command check = hosttest::run("qpdf --check " + hosttest::sh(file));
            EXPECT_EQ(check.exitCode, 0) << check.output;
            // Lines broken where the box needs it are joined again.
            std::string text = hosttest::run("pdftotext -q -raw " + hosttest::sh(file) + " -").output;
            std::replace(text.begin(), text.end(), '\n', ' ');
            EXPECT_NE(text.find(t.shows), std::string::npos) << text;

            // A failed raster leaves width 0, and the ASSERT stops this rotation before ink()
            // would count nothing.
            const PageRaster page(file, scratch_.path());
            ASSERT_GT(page.width(), 0);
            const auto [left, bottom, right, top] = shownRect(file, rotation);
            // The box is given in the page's own frame. By the mapping in shownRect, at 90 or 270
            // the shown width comes from the box's height, 110 rather than 230, within 2 points.
            EXPECT_NEAR(right - left, rotation % 180 == 0 ? 230 : 110, 2);
            const int inside = page.ink(left, bottom, right, top);
            // At least 400 dark pixels must lie inside the box for the template to count as drawn.
            EXPECT_GT(inside, 400);
            // The page's own "Page 1" is the only other ink.
            const int all = page.ink(0, 0, page.width(), page.height());
            const PageRaster blank(scratch_ / "in" / leaf, scratch_.path());
            EXPECT_EQ(all - inside,
                      blank.ink(0, 0, blank.width(), blank.height()) - blank.ink(left, bottom, right, top))
                << "ink outside the stamp";
            // Saves a 96 dpi PNG named template-NAME-ROTATION in ZV_SCREENSHOT_DIR, one per
            // template and rotation.
            const hosttest::Command png =
                hosttest::run("pdftoppm -r 96 -png -singlefile " + hosttest::sh(file) + " " +
                              hosttest::sh(fs::path(ZV_SCREENSHOT_DIR) /
                                           ("template-" + std::string(t.name) + "-" + std::to_string(rotation))));
            EXPECT_EQ(png.exitCode, 0) << png.output;
        }
    }
}

TEST_F(TemplateEndToEnd, UnknownOrBrokenTemplateFailsTheDocumentAndLeavesItAlone) {
    writeFile(scratch_ / "in" / "a.pdf", hosttest::handmadePdf(1));
    // A JSON file cut off after its first bracket, placed in the user's template folder.
    fs::create_directories(scratch_ / "home/.local/share/zarvena/templates");
    writeFile(scratch_ / "home/.local/share/zarvena/templates/broken.json", "{\"texts\": [");
    const struct {
        const char* name;
        const char* says;
    } cases[] = {
        {"nosuch", "no template \"nosuch\""},
        {"broken", "template \"broken\""},
        {"../templates/compact", "is not a template name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing out, err and logs keeps each case's log and output folder its own.
        fs::remove_all(scratch_ / "out");
        fs::remove_all(scratch_ / "err");
        fs::remove_all(scratch_ / "logs");
        const ProgramResult r = signWith(c.name);
        // Only a nonzero status is required here; the exact code is not checked.
        EXPECT_NE(r.status, 0) << r.out << r.err;
        const std::string log = readFile(batchtest::logFile(scratch_ / "logs"));
        EXPECT_NE(log.find("Шаблон внешнего вида подписи не может быть использован"), std::string::npos) << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_EQ(readFile(scratch_ / "in" / "a.pdf"), hosttest::handmadePdf(1));
        // A refused template leaves the output folder empty and the source unchanged.
        EXPECT_EQ(names(scratch_ / "out"), std::vector<std::string>{});
    }
}

}  // namespace
