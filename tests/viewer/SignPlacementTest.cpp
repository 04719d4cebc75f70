// Placing a signature: a drag or a click on the page column turned into a
// page and a rectangle in user space, over every page rotation, and the
// places refused.

#include "viewer/SignPlacement.h"

#include <gtest/gtest.h>

#include <string>

#include "host/document/PdfDocument.h"
#include "support/PdfBuilder.h"
#include "support/ScratchDir.h"
#include "viewer/PageLayout.h"

namespace zv::viewer {
namespace {

// Two pages with a crop box off the origin (left 10, bottom 20, 600 x 800)
// shown at one pixel per point.
struct Column {
    explicit Column(int rotation) {
        frame.crop = QRectF(10, 20, 600, 800);
        frame.rotation = rotation;
        layout.setDpi(72);
        layout.setViewport(QSize(1000, 700));
        layout.setPages({frame.shownSize(), frame.shownSize()});
        layout.setZoom(1.0);
    }
    // A point given in points from the shown page's top-left corner.
    QPoint at(int page, double x, double y) const {
        return layout.pageRect(page).topLeft() + QPoint(static_cast<int>(x), static_cast<int>(y));
    }
    SignPlacement placement(std::vector<FieldSpot> spots = {}) const {
        return SignPlacement(layout, {frame, frame}, std::move(spots));
    }
    PageFrame frame;
    PageLayout layout;
};

TEST(SignPlacementTest, DragsBecomeUserSpaceRectanglesAtEveryRotation) {
    // The shown rectangle (100, 50)-(300, 110) in user space, worked out by
    // hand for each rotation of the 600 x 800 crop box at (10, 20).
    struct Case {
        int rotation;
        QRectF user;
    };
    const Case cases[] = {
        {0, QRectF(110, 710, 200, 60)},
        {90, QRectF(60, 120, 60, 200)},
        {180, QRectF(310, 70, 200, 60)},
        {270, QRectF(500, 520, 60, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const Column column(c.rotation);
        const SignPlacement placement = column.placement();
        // Either direction of the drag gives the same rectangle.
        for (const auto& [from, to] : {std::pair{column.at(1, 100, 50), column.at(1, 300, 110)},
                                       std::pair{column.at(1, 300, 110), column.at(1, 100, 50)},
                                       std::pair{column.at(1, 100, 110), column.at(1, 300, 50)}}) {
            const Placement p = placement.drag(from, to);
            EXPECT_TRUE(p.ok()) << static_cast<int>(p.problem);
            EXPECT_EQ(p.page, 1);
            EXPECT_TRUE(p.fieldName.empty());
            EXPECT_EQ(p.user, c.user);
            const std::array<double, 4> r = p.requestRect();  // left, top, right, bottom
            EXPECT_EQ(r, (std::array<double, 4>{c.user.left(), c.user.bottom(), c.user.right(), c.user.top()}));
            // Drawn back where it was dragged.
            EXPECT_EQ(placement.columnRect(p.page, p.user), QRectF(QPointF(from), QPointF(to)).normalized());
        }
    }
}

TEST(SignPlacementTest, PlacesThatCannotTakeASignatureAreRefused) {
    struct Case {
        const char* name;
        QPointF from, to;  // points of page 0 as shown; y past its height reaches page 1
        PlacementProblem problem;
    };
    for (int rotation : {0, 90, 180, 270}) {
        const Column column(rotation);
        const QSizeF size = column.frame.shownSize();
        const double w = size.width(), h = size.height();
        const Case cases[] = {
            {"zero size", {100, 100}, {100, 100}, PlacementProblem::TooSmall},
            {"too narrow", {100, 100}, {130, 150}, PlacementProblem::TooSmall},
            {"too low", {100, 100}, {200, 110}, PlacementProblem::TooSmall},
            {"smallest readable", {100, 100}, {136, 118}, PlacementProblem::None},
            {"to the page's corner", {w - 100, h - 50}, {w - 1, h - 1}, PlacementProblem::None},
            {"beyond the right edge", {w - 100, 100}, {w + 40, 200}, PlacementProblem::OutsidePage},
            {"from the left margin", {-30, 100}, {100, 200}, PlacementProblem::OutsidePage},
            {"onto the next page", {100, h - 40}, {300, h + PageLayout::kGap + 40}, PlacementProblem::AcrossPages},
            {"above the column", {-100, -40}, {-20, -5}, PlacementProblem::NoPage},
        };
        const SignPlacement placement = column.placement();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(rotation) + " " + c.name);
            const QPoint from = column.layout.pageRect(0).topLeft() + c.from.toPoint();
            const QPoint to = column.layout.pageRect(0).topLeft() + c.to.toPoint();
            const Placement p = placement.drag(from, to);
            EXPECT_EQ(p.problem, c.problem);
            if (p.ok()) {
                EXPECT_TRUE(column.frame.crop.contains(p.user));
                EXPECT_GE(std::min(p.user.width(), p.user.height()), kMinSignatureHeight);
            }
            if (c.problem != PlacementProblem::None) {
                EXPECT_FALSE(placementProblemText(c.problem).isEmpty());
            }
        }
    }
}

TEST(SignPlacementTest, ClicksPickEmptyFieldsOnly) {
    for (int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        const Column column(rotation);
        const std::vector<FieldSpot> spots = {
            {"Empty", 0, QRectF(50, 60, 150, 40), false},
            {"Signed", 1, QRectF(300, 400, 150, 40), true},
        };
        const SignPlacement placement = column.placement(spots);
        const QPointF emptyCentre = placement.columnRect(0, spots[0].user).center();
        const Placement empty = placement.click(emptyCentre.toPoint());
        EXPECT_TRUE(empty.ok());
        EXPECT_EQ(empty.fieldName, "Empty");
        EXPECT_EQ(empty.page, 0);
        EXPECT_EQ(empty.user, spots[0].user);

        const Placement signedOne = placement.click(placement.columnRect(1, spots[1].user).center().toPoint());
        EXPECT_EQ(signedOne.problem, PlacementProblem::FieldSigned);
        EXPECT_EQ(signedOne.fieldName, "Signed");
        // The same spot on the other page is empty paper.
        const Placement paper = placement.click(placement.columnRect(1, spots[0].user).center().toPoint());
        EXPECT_EQ(paper.problem, PlacementProblem::NoPage);
        EXPECT_TRUE(paper.fieldName.empty());

        ASSERT_EQ(placement.emptyFieldRects().size(), 1u);
        EXPECT_EQ(placement.emptyFieldRects()[0], placement.columnRect(0, spots[0].user));
    }
}

TEST(SignPlacementTest, SpotsAreReadFromTheDocumentsFields) {
    // Page 2 holds an empty field found through its /P, page 1 a signed one
    // found through the page's /Annots, and a field without a widget.
    testsupport::PdfBuilder pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R] >> >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Annots [6 0 R] >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    pdf.add("<< /FT /Sig /T (Empty) /Type /Annot /Subtype /Widget /Rect [200 100 50 60] /P 4 0 R >>");
    pdf.add("<< /FT /Sig /T (Done) /Type /Annot /Subtype /Widget /Rect [10 10 110 50] /V 8 0 R >>");
    pdf.add("<< /FT /Sig /T (Hidden) >>");
    pdf.add("<< /Type /Sig /Filter /Adobe.PPKLite /Contents <00> /ByteRange [0 1 2 3] >>");
    testsupport::ScratchDir scratch;
    const std::filesystem::path file = scratch.path() / "fields.pdf";
    scratch.write("fields.pdf", pdf.finish());

    const auto document = host::PdfDocument::open(file);
    const std::vector<FieldSpot> spots = signatureSpots(*document);
    ASSERT_EQ(spots.size(), 2u);
    EXPECT_EQ(spots[0].name, "Empty");
    EXPECT_EQ(spots[0].page, 1);
    EXPECT_EQ(spots[0].user, QRectF(50, 60, 150, 40));
    EXPECT_FALSE(spots[0].isSigned);
    EXPECT_EQ(spots[1].name, "Done");
    EXPECT_EQ(spots[1].page, 0);
    EXPECT_TRUE(spots[1].isSigned);
}

}  // namespace
}  // namespace zv::viewer
