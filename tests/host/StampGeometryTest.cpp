// A stamp's box against its page: the page's box read from the document
// (inherited, clipped, rotated) and the rules a box must keep.

#include <gtest/gtest.h>

#include "contracts/StampSize.h"
#include "host/document/PdfDocument.h"
#include "host/document/StampGeometry.h"
#include "support/PdfBuilder.h"
#include "support/ScratchDir.h"
#include "zvlib/TextCodec.h"

using zv::host::PageBox;
using zv::host::StampProblem;

namespace {

// A one-page document; `tree` goes into the page tree's node, `page` into the page.
std::string onePage(const std::string& tree, const std::string& page) {
    // The references 2 0 R and 3 0 R assume the builder numbers objects from 1 in the order they
    // are added, so the catalog, the page tree node and the page must be added in this order.
    testsupport::PdfBuilder pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 " + tree + " >>");
    pdf.add("<< /Type /Page /Parent 2 0 R " + page + " >>");
    return pdf.finish();
}

// The stamp's box is given top before bottom, unlike PageBox, which takes left, bottom, right, top
// and then the rotation.
struct BoxCase {
    const char* name;
    std::array<double, 4> box;  // left, top, right, bottom
    int rotation;
    StampProblem expected;
};

// The page's box [50 50 545 792] in every case.
const BoxCase kBoxes[] = {
    {"fits", {100, 200, 300, 100}, 0, StampProblem::None},
    {"exactly the minimum", {100, 118, 136, 100}, 0, StampProblem::None},
    {"the whole page's box", {50, 792, 545, 50}, 0, StampProblem::None},
    {"on the edge within rounding", {49.9995, 792.0004, 545.0004, 49.9995}, 0, StampProblem::None},
    {"zero width", {100, 200, 100, 100}, 0, StampProblem::NotPositive},
    {"zero height", {100, 100, 300, 100}, 0, StampProblem::NotPositive},
    {"right left of left", {300, 200, 100, 100}, 0, StampProblem::NotPositive},
    {"top below bottom", {100, 100, 300, 200}, 0, StampProblem::NotPositive},
    {"far off the page", {5000, 200, 5200, 100}, 0, StampProblem::OutsidePage},
    {"across the right edge", {400, 200, 600, 100}, 0, StampProblem::OutsidePage},
    {"across the top edge", {100, 850, 300, 750}, 0, StampProblem::OutsidePage},
    {"across the left edge", {40, 200, 240, 100}, 0, StampProblem::OutsidePage},
    {"across the bottom edge", {100, 140, 300, 40}, 0, StampProblem::OutsidePage},
    {"a hair over the edge", {345.01, 200, 545.01, 100}, 0, StampProblem::OutsidePage},
    {"20 by 10", {100, 110, 120, 100}, 0, StampProblem::TooSmall},
    {"a hair under the width", {100, 118, 135.99, 100}, 0, StampProblem::TooSmall},
    {"a hair under the height", {100, 117.99, 136, 100}, 0, StampProblem::TooSmall},
    // Turned by 90 or 270 the box is shown with width and height swapped.
    {"40 by 20 turned shows 20 by 40", {100, 120, 140, 100}, 90, StampProblem::TooSmall},
    {"20 by 40 turned shows 40 by 20", {100, 140, 120, 100}, 90, StampProblem::None},
    {"20 by 40 turned by 270", {100, 140, 120, 100}, 270, StampProblem::None},
    {"20 by 40 upside down", {100, 140, 120, 100}, 180, StampProblem::TooSmall},
    // Coordinates are the page's own: the shown frame (742 by 495) does not count.
    {"fits only the shown frame", {600, 200, 800, 100}, 90, StampProblem::OutsidePage},
    {"fits only the page's own frame", {100, 750, 200, 600}, 90, StampProblem::None},
};

// Every row is checked against the same page box [50 50 545 792] with only its rotation changed.
// The name is streamed with the check so a failure names its row. Worked limits: "exactly the
// minimum" is 136-100 = 36 wide and 118-100 = 18 high and passes. A box 0.0005 outside the edge
// still passes, while one 0.01 over is refused. So the tolerance lies between those two amounts.
TEST(StampGeometry, BoxesAgainstThePage) {
    for (const BoxCase& c : kBoxes) {
        // Aggregate order is left, bottom, right, top, rotation.
        const PageBox page{50, 50, 545, 792, c.rotation};
        EXPECT_EQ(zv::host::stampProblem(c.box, page), c.expected) << c.name;
    }
}

// The tree and page strings are spliced verbatim into the page tree node and the page by onePage.
struct PageCase {
    const char* name;
    std::string tree, page;
    PageBox expected;
};

// Each row covers one way the page's box can be read from the document. Values may be inherited
// from the page tree node, and the page's own keys win over the tree's. Corners are put in order,
// and a crop box is clipped to the media box. A crop box that misses the media box entirely falls
// back to the media box. With no media box the page is 612 by 792. Rotation is brought into
// 0..359, so -90 becomes 270 and 810 - 720 becomes 90.
TEST(StampGeometry, PageBoxAsTheDocumentGivesIt) {
    const PageCase cases[] = {
        {"media box only", "", "/MediaBox [0 0 595 842]", {0, 0, 595, 842, 0}},
        {"crop box", "", "/MediaBox [0 0 595 842] /CropBox [50 60 500 700]", {50, 60, 500, 700, 0}},
        {"both inherited", "/MediaBox [0 0 595 842] /CropBox [50 60 500 700] /Rotate 90", "", {50, 60, 500, 700, 90}},
        {"the page's own over the tree's",
         "/MediaBox [0 0 100 100] /Rotate 90",
         "/MediaBox [0 0 595 842] /Rotate 0",
         {0, 0, 595, 842, 0}},
        {"corners in any order", "", "/MediaBox [595 842 0 0]", {0, 0, 595, 842, 0}},
        {"crop box clipped to the media box",
         "",
         "/MediaBox [0 0 595 842] /CropBox [-10 -10 700 900]",
         {0, 0, 595, 842, 0}},
        {"crop box off the media box", "", "/MediaBox [0 0 595 842] /CropBox [600 0 700 100]", {0, 0, 595, 842, 0}},
        {"no media box", "", "", {0, 0, 612, 792, 0}},
        {"turned backwards", "", "/MediaBox [0 0 595 842] /Rotate -90", {0, 0, 595, 842, 270}},
        {"turned twice round and more", "", "/MediaBox [0 0 595 842] /Rotate 810", {0, 0, 595, 842, 90}},
    };
    // One scratch file is rewritten for each case and reopened, so no document state carries over
    // between rows.
    const testsupport::ScratchDir scratch("zvstamp");
    for (const PageCase& c : cases) {
        scratch.write("page.pdf", onePage(c.tree, c.page));
        const auto document = zv::host::PdfDocument::open(scratch / "page.pdf");
        // The page index is zero-based: 0 is the document's only page.
        const PageBox box = zv::host::pageBox(*document, 0);
        // Exact equality on doubles holds here because every expected value is a whole number
        // written literally in the file.
        EXPECT_EQ(box.left, c.expected.left) << c.name;
        EXPECT_EQ(box.bottom, c.expected.bottom) << c.name;
        EXPECT_EQ(box.right, c.expected.right) << c.name;
        EXPECT_EQ(box.top, c.expected.top) << c.name;
        EXPECT_EQ(box.rotation, c.expected.rotation) << c.name;
    }
}

// The messages print the stamp's box as left, bottom, right, top, so {5000, 200, 5200, 100}
// appears as [5000 100 5200 200]. The page index 2 is shown as "page 3". The page's 545.5 is
// printed without trailing zeros. The minimum size is stated as the page is shown, after rotation.
// The NotPositive message mentions neither page nor rotation.
TEST(StampGeometry, RefusalsNameTheBoxAndThePage) {
    using zv::host::HostLanguage;
    // A fractional right edge checks how numbers are formatted in the text; the rotation of 90
    // must appear in the message.
    const PageBox page{50, 50, 545.5, 792, 90};
    struct Case {
        StampProblem problem;
        std::array<double, 4> box;
        HostLanguage language;
        const char* expected;
    };
    const Case cases[] = {
        {StampProblem::OutsidePage,
         {5000, 200, 5200, 100},
         HostLanguage::English,
         "The signature's box [5000 100 5200 200] goes beyond page 3 [50 50 545.5 792] (rotated by 90 degrees): keep "
         "it within the page."},
        {StampProblem::OutsidePage,
         {5000, 200, 5200, 100},
         HostLanguage::Russian,
         "Прямоугольник подписи [5000 100 5200 200] выходит за границы страницы 3 [50 50 545.5 792] (повернута на 90 "
         "градусов): поместите его на страницу."},
        {StampProblem::TooSmall,
         {100, 110.25, 120, 100},
         HostLanguage::English,
         "The signature's box [100 100 120 110.25] on page 3 [50 50 545.5 792] (rotated by 90 degrees) is too small "
         "to be read: make it at least 36 by 18 points as the page is shown."},
        {StampProblem::NotPositive,
         {100, 200, 50, 100},
         HostLanguage::Russian,
         "Прямоугольник подписи [100 100 50 200] не имеет положительной ширины или высоты."},
    };
    // The text comes back as UTF-16 and is converted so it can be compared with the UTF-8
    // literals.
    for (const Case& c : cases)
        EXPECT_EQ(Zarvena::text::utf16ToUtf8(zv::host::stampProblemText(c.problem, c.box, page, 2, c.language)),
                  c.expected);
    // StampProblem::None gives an empty string whatever the box and page are.
    EXPECT_EQ(zv::host::stampProblemText(StampProblem::None, {0, 0, 0, 0}, page, 0, HostLanguage::English), u"");
}

}  // namespace
