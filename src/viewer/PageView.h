#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QRectF>
#include <functional>
#include <map>
#include <memory>

#include "viewer/PageLayout.h"

class QPainter;

namespace Poppler {
class Document;
}

class QPainter;

namespace zv::viewer {

// Shows a document's pages in one scrolling column. Only the pages in view
// are rendered, at the layout's scale, and kept until the scale changes or
// they scroll far out of view. Keys: PageDown/PageUp a page on or back,
// Home/End the first and last page, Ctrl+Plus/Ctrl+Minus zoom in and out.
class PageView : public QAbstractScrollArea {
public:
    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // Shows this document (none: an empty view) from its first page.
    void setDocument(std::unique_ptr<Poppler::Document> document);
    const Poppler::Document* document() const { return document_.get(); }

    const PageLayout& layout() const { return layout_; }
    void setFitWidth();
    void setFitPage();
    void setZoom(double factor);
    void zoomIn();
    void zoomOut();

    // The page at the top of the view, and a scroll that brings one there.
    int currentPage() const;
    void goToPage(int page);
    // Scrolls so that an area of a page (points from the top-left corner of
    // the page as shown) is in view, centred where the view has room.
    void scrollToArea(int page, const QRectF& shownPoints);
    // Where such an area lies on the viewport now, in pixels.
    QRect areaOnViewport(int page, const QRectF& shownPoints) const;

    // Drawn over the pages, in column pixels (PageLayout's coordinates):
    // marks of the window's current task. Empty: none.
    void setOverlay(std::function<void(QPainter&)> draw);
    // A point of the viewport in column pixels.
    QPoint toColumn(QPoint viewportPoint) const;

    // How many times a page was rendered: repainting must not render again.
    int renderCount() const { return renders_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Keeps the page at the top (and how far into it) across a change of layout.
    template <typename Change>
    void relayout(Change change);
    void updateScrollBars();
    const QImage& image(int page);
    // Draws the part of the page that shows (content coordinates).
    void drawPage(QPainter& painter, int page, const QRect& part);
    void dropFarImages(int first, int last);

    std::unique_ptr<Poppler::Document> document_;
    PageLayout layout_;
    double imageScale_ = 0;  // the scale the cached images have
    std::map<int, QImage> images_;
    int renders_ = 0;
    std::function<void(QPainter&)> overlay_;
};

}  // namespace zv::viewer
