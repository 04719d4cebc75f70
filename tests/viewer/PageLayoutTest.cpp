/*
 * Checks PageLayout, which turns page sizes in points into pixel rectangles stacked in one centred
 * column and answers scrolling questions about them. layoutOf sets dpi, viewport, a zoom mode and
 * the pages; the cases then read back the zoom, scale, page rectangles and total size, and later
 * tests ask for the page at a row, page tops, the pages in a band of rows and a position that
 * survives a zoom. The numbers follow one rule: scale is zoom × dpi / 72, with 8 px between pages
 * and around them, so at 72 dpi a 600-point page at zoom 1 is 600 px wide in a column of 616.
 */
#include "viewer/PageLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zv::viewer {
namespace {

// At 72 dpi a point is a pixel at 100 %, which keeps the numbers readable.
PageLayout layoutOf(std::vector<QSizeF> pages, QSize viewport, double dpi,
                    const std::function<void(PageLayout&)>& mode) {
    PageLayout layout;
    layout.setDpi(dpi);
    layout.setViewport(viewport);
    mode(layout);
    layout.setPages(std::move(pages));
    return layout;
}

struct GeometryCase {
    std::string name;
    std::vector<QSizeF> pages;
    QSize viewport;
    double dpi;
    // One call picking fit width, fit page or a fixed factor, run by layoutOf after dpi and
    // viewport are set.
    std::function<void(PageLayout&)> mode;
    // The expected factor, then each page's rectangle in page order and the size of the whole
    // content.
    double zoom;
    std::vector<QRect> rects;
    QSize total;
};

TEST(PageLayoutTest, PlacesPagesInOneCentredColumn) {
    const auto fitWidth = [](PageLayout& l) { l.setFitWidth(); };
    const auto fitPage = [](PageLayout& l) { l.setFitPage(); };
    // Traced for "fit page by the height": (416 − 16) / 800 = 0.5 beats 600 / 600 = 1, so pages
    // are 300 × 400, centred at (616 − 300) / 2 = 158, and the height is 8 + 400 + 8 + 400 + 8 =
    // 824; with pages the content is never narrower than the viewport, and with none it is empty.
    const std::vector<GeometryCase> cases = {
        {"fit width, equal pages",
         {{600, 800}, {600, 800}},
         {616, 400},
         72,
         fitWidth,
         1.0,
         {{8, 8, 600, 800}, {8, 816, 600, 800}},
         {616, 1624}},
        {"fit width by the widest page, the narrow one centred",
         {{300, 400}, {600, 800}},
         {616, 400},
         72,
         fitWidth,
         1.0,
         {{158, 8, 300, 400}, {8, 416, 600, 800}},
         {616, 1224}},
        {"fit page by the height",
         {{600, 800}, {600, 800}},
         {616, 416},
         72,
         fitPage,
         0.5,
         {{158, 8, 300, 400}, {158, 416, 300, 400}},
         {616, 824}},
        {"fit page by the width", {{600, 300}}, {316, 1000}, 72, fitPage, 0.5, {{8, 8, 300, 150}}, {316, 166}},
        {"a turned page is as wide as it shows",
         {{842, 595}},
         {858, 300},
         72,
         fitWidth,
         1.0,
         {{8, 8, 842, 595}},
         {858, 611}},
        {"fixed factor at 96 dpi, wider than the viewport",
         {{72, 36}},
         {100, 100},
         96,
         [](PageLayout& l) { l.setZoom(2.0); },
         2.0,
         {{8, 8, 192, 96}},
         {208, 112}},
        {"fixed factor, narrower than the viewport",
         {{100, 100}},
         {400, 100},
         72,
         [](PageLayout& l) { l.setZoom(1.0); },
         1.0,
         {{150, 8, 100, 100}},
         {400, 116}},
        {"a fit never goes below the smallest factor",
         {{600, 800}},
         {20, 20},
         72,
         fitWidth,
         0.25,
         {{8, 8, 150, 200}},
         {166, 216}},
        {"a fit never goes above the largest factor",
         {{10, 10}},
         {1000, 1000},
         72,
         fitPage,
         8.0,
         {{460, 8, 80, 80}},
         {1000, 96}},
        {"a factor out of range is clamped",
         {{100, 100}},
         {100, 100},
         72,
         [](PageLayout& l) { l.setZoom(20); },
         8.0,
         {{8, 8, 800, 800}},
         {816, 816}},
        {"no pages", {}, {300, 300}, 72, fitWidth, 1.0, {}, {0, 0}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PageLayout layout = layoutOf(c.pages, c.viewport, c.dpi, c.mode);
        EXPECT_DOUBLE_EQ(layout.zoom(), c.zoom);
        // For example zoom 2 at 96 dpi gives 2 × 96 / 72 ≈ 2.667, which turns 72 × 36 points into
        // 192 × 96 px.
        EXPECT_DOUBLE_EQ(layout.scale(), c.zoom * c.dpi / 72);
        ASSERT_EQ(layout.pageCount(), static_cast<int>(c.rects.size()));
        for (int i = 0; i < layout.pageCount(); ++i)
            EXPECT_EQ(layout.pageRect(i), c.rects[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(layout.totalSize(), c.total);
    }
}

// Fit width is worked out again on each viewport change, (316 − 16) / 600 = 0.5; setZoom switches
// to Fixed, after which a viewport change leaves 1.5.
TEST(PageLayoutTest, FitFollowsTheViewportAndAFixedFactorDoesNot) {
    PageLayout layout = layoutOf({{600, 800}}, {616, 400}, 72, [](PageLayout& l) { l.setFitWidth(); });
    layout.setViewport({316, 400});
    EXPECT_DOUBLE_EQ(layout.zoom(), 0.5);
    EXPECT_EQ(layout.mode(), ZoomMode::FitWidth);
    layout.setZoom(1.5);
    layout.setViewport({1000, 400});
    EXPECT_DOUBLE_EQ(layout.zoom(), 1.5);
    EXPECT_EQ(layout.mode(), ZoomMode::Fixed);
}

struct StepCase {
    std::string name;
    std::function<void(PageLayout&)> from;
    bool in;
    double zoom;
};

TEST(PageLayoutTest, ZoomStepsFromTheFactorShown) {
    // Fit width here works out 0.98: the steps around it are 0.75 and 1.
    const auto fit98 = [](PageLayout& l) { l.setFitWidth(); };
    const auto fixed = [](double f) { return [f](PageLayout& l) { l.setZoom(f); }; };
    // The steps include 0.25, 0.33, 0.75, 1 and 1.25; from 1.0005 out goes to 0.75, not 1, so a
    // step within a small tolerance of the current factor counts as the current one.
    const std::vector<StepCase> cases = {
        {"in from 100 %", fixed(1.0), true, 1.25},
        {"out from 100 %", fixed(1.0), false, 0.75},
        {"in from between steps", fixed(0.3), true, 0.33},
        {"out from between steps", fixed(0.3), false, 0.25},
        {"in from a hair above a step skips it", fixed(1.0005), true, 1.25},
        {"out from a hair above a step skips it", fixed(1.0005), false, 0.75},
        {"in stops at the top", fixed(8.0), true, 8.0},
        {"out stops at the bottom", fixed(0.25), false, 0.25},
        {"in from fit width", fit98, true, 1.0},
        {"out from fit width", fit98, false, 0.75},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        PageLayout layout = layoutOf({{600, 800}}, {604, 400}, 72, c.from);
        if (c.in)
            layout.zoomIn();
        else
            layout.zoomOut();
        EXPECT_DOUBLE_EQ(layout.zoom(), c.zoom);
        // A step from fit width ends in Fixed mode like any other.
        EXPECT_EQ(layout.mode(), ZoomMode::Fixed);
    }
    // The steps span exactly kMinZoom to kMaxZoom in rising order.
    const std::vector<double>& steps = PageLayout::zoomSteps();
    EXPECT_DOUBLE_EQ(steps.front(), PageLayout::kMinZoom);
    EXPECT_DOUBLE_EQ(steps.back(), PageLayout::kMaxZoom);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
}

// Three pages 800 px high at fit width: they start at rows 8, 816 and 1624;
// each owns the gap above it, so their bands start at 0, 808 and 1616.
PageLayout threePages() {
    return layoutOf({{600, 800}, {600, 800}, {600, 800}}, {616, 400}, 72, [](PageLayout& l) { l.setFitWidth(); });
}

TEST(PageLayoutTest, FindsThePageAtAScrollPosition) {
    const PageLayout layout = threePages();
    // Rows before the first band count as page 0 and rows past the last as page 2; each band runs
    // to the row before the next band starts, so 807 is page 0 and 808 page 1.
    const std::vector<std::pair<int, int>> cases = {{-5, 0},   {0, 0},    {807, 0},  {808, 1},
                                                    {1615, 1}, {1616, 2}, {99999, 2}};
    for (auto [y, page] : cases) EXPECT_EQ(layout.pageAt(y), page) << "y " << y;
    // topOf clamps the page: -1 gives page 0's top 0 and 5 gives the last page's 1616.
    const std::vector<std::pair<int, int>> tops = {{-1, 0}, {0, 0}, {1, 808}, {2, 1616}, {5, 1616}};
    for (auto [page, y] : tops) {
        EXPECT_EQ(layout.topOf(page), y) << "page " << page;
        EXPECT_EQ(layout.pageAt(layout.topOf(page)), std::clamp(page, 0, 2)) << "page " << page;
    }
    // An empty layout has no page at any row, -1, and every top is 0.
    EXPECT_EQ(PageLayout().pageAt(0), -1);
    EXPECT_EQ(PageLayout().topOf(3), 0);
}

TEST(PageLayoutTest, StepsPageByPage) {
    const PageLayout layout = threePages();
    struct Step {
        int y, next, previous;
    };
    // Back goes to the current page's top from inside it and to the previous page's top from
    // exactly a top; on goes to the next top and stays at the last page's top.
    const std::vector<Step> cases = {
        {0, 808, 0},        // first page: back stays
        {500, 808, 0},      // inside the first page: back to its top
        {808, 1616, 0},     // top of the second
        {900, 1616, 808},   // inside the second: back to its top
        {1616, 1616, 808},  // last page: on stays
    };
    for (const Step& c : cases) {
        EXPECT_EQ(layout.nextPageTop(c.y), c.next) << "y " << c.y;
        EXPECT_EQ(layout.previousPageTop(c.y), c.previous) << "y " << c.y;
    }
}

TEST(PageLayoutTest, ListsOnlyThePagesInABand) {
    const PageLayout layout = threePages();
    struct Band {
        int top, bottom;
        std::vector<int> pages;
    };
    // Pages are listed by their drawn rows, not their bands, with the bottom row excluded:
    // 808..816 covers only the gap rows 808 to 815, and 815..817 reaches row 816, the second
    // page's first.
    const std::vector<Band> cases = {
        {0, 400, {0}},     {700, 1100, {0, 1}}, {0, 2432, {0, 1, 2}},
        {808, 816, {}},   // the gap between the first two pages only
        {807, 809, {0}},  // the first page's last row
        {815, 817, {1}},  // the second page's first row
        {2000, 3000, {2}}, {3000, 4000, {}},    {400, 400, {}},
    };
    for (const Band& c : cases) EXPECT_EQ(layout.pagesIn(c.top, c.bottom), c.pages) << c.top << ".." << c.bottom;
    EXPECT_TRUE(PageLayout().pagesIn(0, 100).empty());
}

TEST(PageLayoutTest, KeepsThePlaceInAPageAcrossAZoom) {
    PageLayout layout = threePages();
    const int y = 808 + 404;  // half way into the second page's band of 808
    // The page index plus the fraction through its band: 404 / 808 = 0.5, so 1.5.
    const double position = layout.positionAt(y);
    EXPECT_DOUBLE_EQ(position, 1.5);
    EXPECT_EQ(layout.scrollFor(position), y);
    layout.setZoom(0.5);  // bands of 408: the second starts at 408
    EXPECT_EQ(layout.scrollFor(position), 408 + 204);
    EXPECT_EQ(layout.scrollFor(7.5), layout.topOf(2) + 408);  // past the end: the end of the last page
    EXPECT_DOUBLE_EQ(layout.positionAt(-10), 0.0);
}

}  // namespace
}  // namespace zv::viewer
