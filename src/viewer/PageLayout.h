#pragma once

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <vector>

namespace zv::viewer {

enum class ZoomMode { FitWidth, FitPage, Fixed };

// Where each page of a document lies in one continuous vertical column, in
// pixels: pages one under another with a gap between them and around the
// column, each centred horizontally. Sizes come in points (1/72 inch) as
// the renderer reports them, already turned by the page's rotation.
class PageLayout {
public:
    static constexpr int kGap = 8;
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 8.0;
    // The factors zoomIn and zoomOut step through, ascending.
    static const std::vector<double>& zoomSteps();

    void setPages(std::vector<QSizeF> points);
    void setViewport(QSize pixels);
    void setDpi(double dpi);

    void setFitWidth() { setMode(ZoomMode::FitWidth, factor_); }
    void setFitPage() { setMode(ZoomMode::FitPage, factor_); }
    // A fixed factor (1 = 100 %), kept within kMinZoom..kMaxZoom.
    void setZoom(double factor);
    // The next step above or below the factor now shown; both leave the fit modes.
    void zoomIn();
    void zoomOut();

    ZoomMode mode() const { return mode_; }
    // The factor shown: the fixed one, or the one the fit mode works out.
    double zoom() const { return zoom_; }
    // Pixels per point.
    double scale() const { return zoom_ * dpi_ / 72.0; }

    int pageCount() const { return static_cast<int>(rects_.size()); }
    QRect pageRect(int page) const { return rects_.at(static_cast<std::size_t>(page)); }
    // The whole column; at least as wide as the viewport, so that a narrow
    // column sits in its middle.
    QSize totalSize() const { return total_; }

    // The pages that show in the rows top..bottom (bottom excluded), in order.
    std::vector<int> pagesIn(int top, int bottom) const;
    // The page shown at the top when scrolled to y: each page owns the gap
    // above it. -1 without pages.
    int pageAt(int y) const;
    // The scroll position that puts page's top (with the gap above it) at
    // the top of the viewport; the page index is kept within the document.
    int topOf(int page) const;
    // Keyboard steps from the scroll position y: the next page; the top of
    // the page shown when y is inside it, else the previous page.
    int nextPageTop(int y) const;
    int previousPageTop(int y) const;

    // The scroll position as a page and a fraction of its height (its gap
    // included), which survives a change of zoom; and back.
    double positionAt(int y) const;
    int scrollFor(double position) const;

private:
    void setMode(ZoomMode mode, double factor);
    void update();
    double fitZoom() const;

    std::vector<QSizeF> points_;
    QSize viewport_;
    double dpi_ = 96.0;
    ZoomMode mode_ = ZoomMode::FitWidth;
    double factor_ = 1.0;  // the fixed factor
    double zoom_ = 1.0;
    std::vector<QRect> rects_;
    QSize total_;
};

}  // namespace zv::viewer
