#include "viewer/PageGeometry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/document/PdfDocument.h"
#include "support/PdfBuilder.h"
#include "support/ScratchDir.h"

namespace zv::viewer {
namespace {

void expectNear(QPointF actual, QPointF expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

// A 200 x 100 crop box away from the origin: the user-space corner
// (10, 220) (left, top of the box) is where the shown page's top-left
// corner lies for each rotation, and how the shown size turns.
TEST(PageGeometry, ShownCornersFollowTheRotationClockwise) {
    struct Case {
        int rotation;
        QPointF shownTopLeftInUser;
        QSizeF shownSize;
    };
    const Case cases[] = {{0, {10, 220}, {200, 100}},
                          {90, {10, 120}, {100, 200}},
                          {180, {210, 120}, {200, 100}},
                          {270, {210, 220}, {100, 200}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const PageFrame frame{QRectF(10, 120, 200, 100), c.rotation};
        EXPECT_EQ(frame.shownSize(), c.shownSize);
        expectNear(toUserSpace(frame, {0, 0}), c.shownTopLeftInUser);
        expectNear(toShown(frame, c.shownTopLeftInUser), {0, 0});
        // Any point goes there and back.
        expectNear(toShown(frame, toUserSpace(frame, {13.5, 42})), {13.5, 42});
        // A rectangle keeps its area and comes back normalised.
        const QRectF shown(5, 7, 30, 20);
        const QRectF user = toUserSpace(frame, shown);
        EXPECT_NEAR(user.width() * user.height(), 600, 1e-9);
        EXPECT_TRUE(frame.crop.contains(user));
        EXPECT_EQ(toShown(frame, user), shown);
    }
}

TEST(PageGeometry, FrameIsReadFromTheDocumentWithInheritance) {
    testsupport::ScratchDir scratch;
    testsupport::PdfBuilder pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    // /Rotate and /MediaBox inherited; a crop box partly outside the media
    // box is clipped; an odd rotation is taken to a quarter turn.
    pdf.add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Rotate -90 /MediaBox [0 0 595 842] >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /CropBox [100 100 700 400] >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /Rotate 450 >>");
    const auto path = scratch.path() / "frames.pdf";
    std::ofstream(path, std::ios::binary) << pdf.finish();
    auto document = host::PdfDocument::open(path);

    const PageFrame first = pageFrame(*document, 0);
    EXPECT_EQ(first.crop, QRectF(100, 100, 495, 300));
    EXPECT_EQ(first.rotation, 270);
    const PageFrame second = pageFrame(*document, 1);
    EXPECT_EQ(second.crop, QRectF(0, 0, 595, 842));
    EXPECT_EQ(second.rotation, 90);
}

}  // namespace
}  // namespace zv::viewer
