/*
 * Drives a shown PageView over Poppler documents built in memory by documentWith, one page per
 * /Rotate value, each with a black square in its unturned top-left corner. The tests read the
 * view's PageLayout, its scroll bars, pixels grabbed from the viewport and renderCount() to check
 * that it opens at fit width, steps pages and zooms by key, renders only pages in view and reuses
 * them until the scale changes, renders a huge page only where it shows, and turns pages as
 * /Rotate says.
 */
#include "viewer/PageView.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "support/PdfBuilder.h"
#include "support/QtApplicationEnvironment.h"

namespace zv::viewer {
namespace {

// A document of A4 pages (or pages of the size given), one for each rotation
// given, each page with a black square in the top left corner of its
// unturned content.
std::unique_ptr<Poppler::Document> documentWith(const std::vector<int>& rotations, QSize points = {595, 842}) {
    const std::string width = std::to_string(points.width());
    const std::string height = std::to_string(points.height());
    testsupport::PdfBuilder pdf;
    std::string kids;
    // The references take objects to be numbered in the order added from 1: catalog 1, page tree
    // 2, font 3, then page i at 4 + 2i with its content at 5 + 2i, so the second page is 6 with
    // content 7.
    for (std::size_t i = 0; i < rotations.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(rotations.size()) + " >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (std::size_t i = 0; i < rotations.size(); ++i) {
        // PDF user space grows upwards, so the 100-point square at (0, height − 100) is the
        // unturned top-left corner; the label starts at x 150, to its right.
        const std::string content = "0 0 0 rg 0 " + std::to_string(points.height() - 100) +
                                    " 100 100 re f BT /F1 36 Tf 150 " + std::to_string(points.height() - 82) +
                                    " Td (Page " + std::to_string(i + 1) + ", /Rotate " + std::to_string(rotations[i]) +
                                    ") Tj ET";
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height + "] /Rotate " +
                std::to_string(rotations[i]) + " /Contents " + std::to_string(5 + 2 * i) +
                " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        pdf.add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    const std::string bytes = pdf.finish();
    auto document = Poppler::Document::loadFromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // EXPECT, not ASSERT, because Google Test's ASSERT can only return from a function returning
    // void.
    EXPECT_TRUE(document && !document->isLocked());
    return document;
}

void settle() {
    // Three rounds also run events posted while the earlier rounds were handled.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void screenshot(QWidget& widget, const QString& name) {
    QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
    settle();
    ASSERT_TRUE(widget.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/") + name));
}

class PageViewTest : public ::testing::Test {
protected:
    // The view is sized before the document is set and shown, and events are run so the layout and
    // scroll bars are current when the test reads them.
    void show(const std::vector<int>& rotations, QSize size, QSize points = {595, 842}) {
        view.resize(size);
        view.setDocument(documentWith(rotations, points));
        view.show();
        settle();
    }
    int scroll() const { return view.verticalScrollBar()->value(); }

    PageView view;
};

TEST_F(PageViewTest, FitsTheWidthAndStepsThroughPagesByKey) {
    show({0, 0, 0, 0}, {500, 400});
    const PageLayout& layout = view.layout();
    ASSERT_EQ(layout.pageCount(), 4);
    EXPECT_EQ(layout.mode(), ZoomMode::FitWidth);
    // At fit width the content is exactly the viewport's width, so nothing scrolls sideways, and
    // the vertical range is what the content has beyond one viewport height.
    EXPECT_EQ(layout.totalSize().width(), view.viewport()->width());
    EXPECT_NEAR(layout.pageRect(0).width(), view.viewport()->width() - 2 * PageLayout::kGap, 1);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), layout.totalSize().height() - view.viewport()->height());
    // White pages on a grey desk: the gap above the first page is not white.
    const QImage shown = view.viewport()->grab().toImage();
    EXPECT_LT(qGray(shown.pixel(shown.width() / 2, PageLayout::kGap / 2)), 200);
    EXPECT_EQ(qGray(shown.pixel(shown.width() / 2, PageLayout::kGap + 200)), 255);
    screenshot(view, "viewer-pages-fitwidth.png");

    struct Key {
        int key;
        int page;
    };
    // End goes to the last page and Home to the first; PageDown at the last and PageUp at the
    // first stay put, and every key puts the page's top at the top of the view.
    const std::vector<Key> keys = {{Qt::Key_PageDown, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_PageUp, 1}, {Qt::Key_End, 3},
                                   {Qt::Key_PageDown, 3}, {Qt::Key_Home, 0},     {Qt::Key_PageUp, 0}};
    for (const Key& k : keys) {
        QTest::keyClick(&view, static_cast<Qt::Key>(k.key));
        EXPECT_EQ(view.currentPage(), k.page) << "key " << k.key;
        EXPECT_EQ(scroll(), layout.topOf(k.page));
    }
}

TEST_F(PageViewTest, ZoomsByKeyKeepingThePage) {
    show({0, 0, 0}, {500, 400});
    const double fit = view.layout().zoom();
    view.goToPage(1);
    // Ctrl+Plus leaves fit width for a fixed factor above it and scrolls so the current page
    // starts at the top again.
    QTest::keyClick(&view, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(view.layout().mode(), ZoomMode::Fixed);
    EXPECT_GT(view.layout().zoom(), fit);
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_EQ(scroll(), view.layout().topOf(1));
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);  // now wider than the view

    QTest::keyClick(&view, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(view.layout().zoom(), fit);
    EXPECT_EQ(view.currentPage(), 1);

    const double zoom = view.layout().zoom();
    QTest::keyClick(&view, Qt::Key_Minus);  // without Ctrl: no zoom
    EXPECT_DOUBLE_EQ(view.layout().zoom(), zoom);
}

TEST_F(PageViewTest, RendersOnlyThePagesInViewAndOnce) {
    show({0, 0, 0, 0, 0, 0}, {500, 400});
    view.viewport()->repaint();
    const int first = view.renderCount();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 2);  // the first page, perhaps the top of the second
    view.viewport()->repaint();
    EXPECT_EQ(view.renderCount(), first);  // from the cache

    // Page 5 is the last; reaching it may render at most two pages not rendered before.
    view.goToPage(5);
    view.viewport()->repaint();
    const int afterScroll = view.renderCount();
    EXPECT_GT(afterScroll, first);
    EXPECT_LE(afterScroll, first + 2);

    view.zoomOut();  // a new scale renders again
    view.viewport()->repaint();
    EXPECT_GT(view.renderCount(), afterScroll);
}

// A poster page (the largest a PDF page may be) at the highest zoom is
// rendered only where it shows: whole, it would need gigabytes.
TEST_F(PageViewTest, RendersAHugePageOnlyWhereItShows) {
    show({0}, {500, 400}, {14400, 14400});
    // At the highest factor only the page's top-left is in view once both scroll bars are at 0.
    view.setZoom(PageLayout::kMaxZoom);
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(0);
    settle();
    view.viewport()->repaint();
    EXPECT_GE(view.renderCount(), 1);
    // The black square of the page's top left corner fills the view's top left.
    const QImage shown = view.viewport()->grab().toImage();
    // A point 20 px past the gap in both directions lies within the black square.
    EXPECT_LT(qGray(shown.pixel(PageLayout::kGap + 20, PageLayout::kGap + 20)), 64);
    // Scrolled into the page's middle: white, rendered again.
    const int before = view.renderCount();
    // Half way down the page is far from the square and the label, so the render is plain white
    // there.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.viewport()->repaint();
    EXPECT_GT(view.renderCount(), before);
    EXPECT_EQ(qGray(view.viewport()->grab().toImage().pixel(100, 100)), 255);
}

// Where the black square shows on each page: the renderer turns the page
// as its /Rotate says (clockwise), so the top left corner moves round.
TEST_F(PageViewTest, ShowsPagesTurnedAsTheDocumentSays) {
    show({0, 90, 180, 270}, {520, 560});
    // Fit page keeps each whole page in view, so all four corners can be sampled.
    view.setFitPage();
    settle();
    const PageLayout& layout = view.layout();
    struct Turn {
        int rotate;
        bool landscape;
        Qt::Corner square;
    };
    // /Rotate 90 shows the page landscape with the unturned top-left at the top right; 180 and 270
    // carry it on clockwise.
    const std::vector<Turn> turns = {{0, false, Qt::TopLeftCorner},
                                     {90, true, Qt::TopRightCorner},
                                     {180, false, Qt::BottomRightCorner},
                                     {270, true, Qt::BottomLeftCorner}};
    for (int page = 0; page < 4; ++page) {
        const Turn& turn = turns[static_cast<std::size_t>(page)];
        SCOPED_TRACE("/Rotate " + std::to_string(turn.rotate));
        const QRect rect = layout.pageRect(page);
        EXPECT_EQ(rect.width() > rect.height(), turn.landscape);
        view.goToPage(page);
        settle();
        const QImage shown = view.viewport()->grab().toImage();
        const QRect onScreen = rect.translated(-view.horizontalScrollBar()->value(), -scroll());
        ASSERT_TRUE(QRect(QPoint(), shown.size()).contains(onScreen)) << "the whole page shows";
        // Corners are sampled 6 px inside the page so the grey desk and the page edge are not
        // read; QRect's right and bottom are the last pixels inside.
        const int in = 6;
        const std::vector<std::pair<Qt::Corner, QPoint>> corners = {
            {Qt::TopLeftCorner, onScreen.topLeft() + QPoint(in, in)},
            {Qt::TopRightCorner, onScreen.topRight() + QPoint(-in, in)},
            {Qt::BottomLeftCorner, onScreen.bottomLeft() + QPoint(in, -in)},
            {Qt::BottomRightCorner, onScreen.bottomRight() + QPoint(-in, -in)}};
        for (const auto& [corner, at] : corners) {
            const bool dark = qGray(shown.pixel(at)) < 64;
            // Exactly the corner holding the square is dark and the other three are not.
            EXPECT_EQ(dark, corner == turn.square) << "corner " << corner;
        }
        if (page == 1) screenshot(view, "viewer-pages-rotated.png");
    }
}

}  // namespace
}  // namespace zv::viewer
