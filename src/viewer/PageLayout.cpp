/*
 * Keeps page sizes in points, the viewport, the DPI and a zoom mode, and rebuilds the column of
 * page rectangles in update() whenever any of them changes. The fit modes work the factor out from
 * the widest page (and for FitPage the tallest too); Fixed uses the stored factor. The lookups
 * search the rectangles built there, ascending in y, with each page owning its rectangle plus the
 * gap above it.
 */
#include "viewer/PageLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zv::viewer {

namespace {

double clampZoom(double factor) { return std::clamp(factor, PageLayout::kMinZoom, PageLayout::kMaxZoom); }

// Steps closer than this to the factor shown count as that factor, so that
// a fit factor a hair off a step does not skip or repeat it.
constexpr double kStepSlack = 1e-3;

}  // namespace

const std::vector<double>& PageLayout::zoomSteps() {
    static const std::vector<double> steps = {0.25, 0.33, 0.5, 0.67, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};
    return steps;
}

void PageLayout::setPages(std::vector<QSizeF> points) {
    points_ = std::move(points);
    update();
}

void PageLayout::setViewport(QSize pixels) {
    viewport_ = pixels;
    update();
}

void PageLayout::setDpi(double dpi) {
    // A DPI of zero or less is ignored, but the layout is still rebuilt.
    if (dpi > 0) dpi_ = dpi;
    update();
}

void PageLayout::setZoom(double factor) { setMode(ZoomMode::Fixed, clampZoom(factor)); }

void PageLayout::zoomIn() {
    const auto& steps = zoomSteps();
    // From a fit factor of 0.9995 the slack treats it as 1.0, so the next step is 1.25 rather than
    // 1.0; past the last step it goes to kMaxZoom.
    const auto next = std::find_if(steps.begin(), steps.end(), [&](double s) { return s > zoom_ + kStepSlack; });
    setZoom(next == steps.end() ? kMaxZoom : *next);
}

void PageLayout::zoomOut() {
    const auto& steps = zoomSteps();
    const auto previous = std::find_if(steps.rbegin(), steps.rend(), [&](double s) { return s < zoom_ - kStepSlack; });
    setZoom(previous == steps.rend() ? kMinZoom : *previous);
}

void PageLayout::setMode(ZoomMode mode, double factor) {
    mode_ = mode;
    factor_ = factor;
    update();
}

double PageLayout::fitZoom() const {
    double widest = 0;
    double tallest = 0;
    for (const QSizeF& p : points_) {
        widest = std::max(widest, p.width());
        tallest = std::max(tallest, p.height());
    }
    // No pages, or only empty ones, gives 1.0 instead of dividing by zero.
    if (widest <= 0 || tallest <= 0) return 1.0;
    const double pointsToPixels = dpi_ / 72.0;
    // At 96 DPI, an 816-pixel viewport and a 612-point page: (816 - 16) / (612 * 96 / 72) = 800 /
    // 816, about 0.98.
    const double byWidth = (viewport_.width() - 2 * kGap) / (widest * pointsToPixels);
    if (mode_ == ZoomMode::FitWidth) return byWidth;
    const double byHeight = (viewport_.height() - 2 * kGap) / (tallest * pointsToPixels);
    // The smaller factor lets the tallest page fit too; update() clamps the result.
    return std::min(byWidth, byHeight);
}

void PageLayout::update() {
    zoom_ = mode_ == ZoomMode::Fixed ? factor_ : clampZoom(fitZoom());
    const double s = scale();
    std::vector<QSize> sizes;
    sizes.reserve(points_.size());
    int widest = 0;
    for (const QSizeF& p : points_) {
        // Rounded down, never wider than the fit works out (a scroll bar would
        // come); the slack keeps a product a hair under a whole pixel whole.
        sizes.emplace_back(std::max(1, static_cast<int>(std::floor(p.width() * s + 1e-6))),
                           std::max(1, static_cast<int>(std::floor(p.height() * s + 1e-6))));
        widest = std::max(widest, sizes.back().width());
    }
    // The widest page plus its side gaps, but never narrower than the viewport.
    const int width = std::max(widest + 2 * kGap, viewport_.width());
    rects_.clear();
    int y = kGap;
    for (const QSize& size : sizes) {
        // Integer halving centres each page; an odd pixel left over goes to the right.
        rects_.emplace_back(QPoint((width - size.width()) / 2, y), size);
        y += size.height() + kGap;
    }
    // y ends past the last page's gap, so the height includes the bottom gap.
    total_ = rects_.empty() ? QSize(0, 0) : QSize(width, y);
}

std::vector<int> PageLayout::pagesIn(int top, int bottom) const {
    std::vector<int> pages;
    if (rects_.empty() || bottom <= top) return pages;
    // Starts at the page whose band holds top and stops at the first page that begins at or below
    // bottom.
    for (int page = std::max(0, pageAt(top)); page < pageCount(); ++page) {
        const QRect& r = rects_[static_cast<std::size_t>(page)];
        if (r.top() >= bottom) break;
        if (r.bottom() >= top) pages.push_back(page);  // QRect::bottom() is the last row
    }
    return pages;
}

int PageLayout::pageAt(int y) const {
    if (rects_.empty()) return -1;
    // The first page whose band starts below y, less one.
    const auto after = std::upper_bound(rects_.begin(), rects_.end(), y,
                                        [](int value, const QRect& r) { return value < r.top() - kGap; });
    // The max keeps any y above the first band on page 0.
    return std::max(0, static_cast<int>(after - rects_.begin()) - 1);
}

int PageLayout::topOf(int page) const {
    if (rects_.empty()) return 0;
    // The page index is clamped, so topOf(-1) is page 0's and topOf(pageCount()) the last page's.
    return rects_[static_cast<std::size_t>(std::clamp(page, 0, pageCount() - 1))].top() - kGap;
}

int PageLayout::nextPageTop(int y) const { return topOf(pageAt(y) + 1); }

int PageLayout::previousPageTop(int y) const {
    const int page = pageAt(y);
    // y exactly at a page's top goes to the previous page; y inside a page goes back to that
    // page's top.
    return y > topOf(page) ? topOf(page) : topOf(page - 1);
}

double PageLayout::positionAt(int y) const {
    const int page = pageAt(y);
    if (page < 0) return 0;
    const int band = rects_[static_cast<std::size_t>(page)].height() + kGap;
    // With a 100-pixel page the band is 108, so y 54 past page 2's band start gives 2.5.
    return page + std::clamp(static_cast<double>(y - topOf(page)) / band, 0.0, 1.0);
}

int PageLayout::scrollFor(double position) const {
    if (rects_.empty()) return 0;
    const int page = std::clamp(static_cast<int>(std::floor(position)), 0, pageCount() - 1);
    const int band = rects_[static_cast<std::size_t>(page)].height() + kGap;
    // The inverse of positionAt, rounded to the nearest pixel: 2.5 on a 108 band gives page 2's
    // top plus 54.
    return topOf(page) + static_cast<int>(std::lround(std::clamp(position - page, 0.0, 1.0) * band));
}

}  // namespace zv::viewer
