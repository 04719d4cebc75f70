/*
 * A scroll area that draws PageLayout's column: the scroll bar values are the column offsets, and
 * each change of zoom or viewport size goes through relayout, which keeps the reading position.
 * paintEvent asks the layout which pages meet the viewport, drops cached images far from them, and
 * draws each page from an image cache tied to the current scale or, for very large pages, renders
 * only the exposed part on every paint. An optional overlay callback paints last, in column
 * coordinates.
 */
#include "viewer/PageView.h"

#include <poppler-qt6.h>

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <vector>

namespace zv::viewer {

namespace {

// Rendered pages kept beyond those in view, on either side.
constexpr int kKeptAround = 2;
// A page larger than this in device pixels (a poster page zoomed in) is
// rendered piece by piece, only where it shows, and not kept: rendering it
// whole would need gigabytes.
constexpr qint64 kMaxWholePagePixels = 4096LL * 4096LL;

}  // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
    // Always there, so that fitting the width never brings or takes it away.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // A grey desk under white pages, whatever the style's base colour.
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(viewport()->backgroundRole(), QColor(0x80, 0x80, 0x80));
    viewport()->setPalette(palette);
    // The widget's logical vertical DPI sets how many pixels a point takes at a zoom of 1.
    layout_.setDpi(logicalDpiY());
    layout_.setViewport(viewport()->size());
}

PageView::~PageView() = default;

void PageView::setDocument(std::unique_ptr<Poppler::Document> document) {
    document_ = std::move(document);
    // Cached images belong to the old document, so they go before the new one is laid out.
    images_.clear();
    std::vector<QSizeF> sizes;
    if (document_) {
        document_->setRenderHint(Poppler::Document::Antialiasing);
        document_->setRenderHint(Poppler::Document::TextAntialiasing);
        for (int i = 0; i < document_->numPages(); ++i) {
            const std::unique_ptr<Poppler::Page> page = document_->page(i);
            // A page the renderer cannot give is laid out as US Letter, 612 x 792 points.
            sizes.push_back(page ? page->pageSizeF() : QSizeF(612, 792));
        }
    }
    layout_.setPages(std::move(sizes));
    // The ranges are set before the value, so setValue(0) is not clamped against the old ones.
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

template <typename Change>
void PageView::relayout(Change change) {
    // Taken before the change: the position as page plus fraction, and the column x under the
    // viewport's centre.
    const double position = layout_.positionAt(verticalScrollBar()->value());
    const QSize before = layout_.totalSize();
    const int centreX = horizontalScrollBar()->value() + viewport()->width() / 2;
    change();
    updateScrollBars();
    // The scroll bars already have their new ranges, so the restored value is not clamped to the
    // old ones.
    verticalScrollBar()->setValue(layout_.scrollFor(position));
    // The centre x scales with the column width: a centre of 500 in a 1000-pixel column that grows
    // to 2000 becomes 1000, less half the viewport. Skipped when there was no column before.
    if (before.width() > 0)
        horizontalScrollBar()->setValue(
            static_cast<int>(static_cast<double>(centreX) * layout_.totalSize().width() / before.width()) -
            viewport()->width() / 2);
    viewport()->update();
}

void PageView::setFitWidth() {
    relayout([this] { layout_.setFitWidth(); });
}
void PageView::setFitPage() {
    relayout([this] { layout_.setFitPage(); });
}
void PageView::setZoom(double factor) {
    // Capturing by reference holds because relayout calls the lambda at once, while factor still
    // exists.
    relayout([&] { layout_.setZoom(factor); });
}
void PageView::zoomIn() {
    relayout([this] { layout_.zoomIn(); });
}
void PageView::zoomOut() {
    relayout([this] { layout_.zoomOut(); });
}

int PageView::currentPage() const { return layout_.pageAt(verticalScrollBar()->value()); }

// topOf clamps, so any page number scrolls to the first or last page at worst.
void PageView::goToPage(int page) { verticalScrollBar()->setValue(layout_.topOf(page)); }

QRect PageView::areaOnViewport(int page, const QRectF& shownPoints) const {
    if (page < 0 || page >= layout_.pageCount()) return {};
    const double scale = layout_.scale();
    // Shown points times the scale give pixels from the page's top-left; adding the page's place
    // and taking off the scroll gives viewport pixels, rounded outward to whole pixels.
    const QRectF pixels(shownPoints.x() * scale, shownPoints.y() * scale, shownPoints.width() * scale,
                        shownPoints.height() * scale);
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return pixels.translated(layout_.pageRect(page).topLeft() - offset).toAlignedRect();
}

void PageView::scrollToArea(int page, const QRectF& shownPoints) {
    if (page < 0 || page >= layout_.pageCount()) return;
    const QRect area =
        areaOnViewport(page, shownPoints).translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // An area larger than the view shows from its top-left corner.
    const auto start = [](int from, int length, int room) { return from - std::max(0, (room - length) / 2); };
    verticalScrollBar()->setValue(start(area.top(), area.height(), viewport()->height()));
    horizontalScrollBar()->setValue(start(area.left(), area.width(), viewport()->width()));
    viewport()->update();
}

void PageView::updateScrollBars() {
    const QSize total = layout_.totalSize();
    const QSize view = viewport()->size();
    // The range is the column less the viewport, at least 0.
    verticalScrollBar()->setRange(0, std::max(0, total.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, total.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The viewport size feeds the fit modes, so a resize goes through relayout.
    relayout([this] { layout_.setViewport(viewport()->size()); });
}

const QImage& PageView::image(int page) {
    const double scale = layout_.scale();
    // Images are valid only at the scale they were rendered at, so any change of scale empties the
    // cache.
    if (scale != imageScale_) {
        images_.clear();
        imageScale_ = scale;
    }
    auto found = images_.find(page);
    if (found != images_.end()) return found->second;
    QImage rendered;
    // A page the renderer cannot give stores a null image, so it is not asked for again at this
    // scale.
    if (const std::unique_ptr<Poppler::Page> p = document_->page(page)) {
        // Rendered at the device's pixels and drawn at the layout's size; the
        // page's own rotation is applied by the renderer.
        const double ratio = devicePixelRatioF();
        const double dpi = 72.0 * scale * ratio;
        // Exactly the layout's rounded-down rectangle in device pixels, so the image matches the
        // drawn page.
        const QSize size = layout_.pageRect(page).size() * ratio;
        rendered = p->renderToImage(dpi, dpi, 0, 0, size.width(), size.height());
        rendered.setDevicePixelRatio(ratio);
        ++renders_;
    }
    return images_.emplace(page, std::move(rendered)).first->second;
}

void PageView::drawPage(QPainter& painter, int page, const QRect& part) {
    const QRect rect = layout_.pageRect(page);
    const double ratio = devicePixelRatioF();
    const QSizeF device = QSizeF(rect.size()) * ratio;
    // A page of 5000 x 5000 device pixels is over 4096 x 4096 and takes the piecewise path below.
    if (static_cast<qint64>(device.width()) * static_cast<qint64>(device.height()) <= kMaxWholePagePixels) {
        const QImage& rendered = image(page);
        if (!rendered.isNull()) painter.drawImage(rect.topLeft(), rendered);
        return;
    }
    // This path keeps nothing: each paint renders the exposed part again and counts another
    // render.
    const std::unique_ptr<Poppler::Page> p = document_->page(page);
    if (!p || part.isEmpty()) return;
    const double dpi = 72.0 * layout_.scale() * ratio;
    // The part's offset within the page, in device pixels, is where the render's crop starts.
    const QPoint from = (part.topLeft() - rect.topLeft()) * ratio;
    const QSize size = part.size() * ratio;
    QImage rendered = p->renderToImage(dpi, dpi, from.x(), from.y(), size.width(), size.height());
    ++renders_;
    if (rendered.isNull()) return;
    rendered.setDevicePixelRatio(ratio);
    painter.drawImage(part.topLeft(), rendered);
}

void PageView::dropFarImages(int first, int last) {
    for (auto it = images_.begin(); it != images_.end();) {
        // With pages 5 to 6 in view and two kept around, images of pages 3 to 8 stay.
        if (it->first < first - kKeptAround || it->first > last + kKeptAround)
            it = images_.erase(it);
        else
            ++it;
    }
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    if (!document_) return;
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The exposed area, moved into column coordinates to compare with page rectangles.
    const QRect exposed = event->rect().translated(offset);
    const std::vector<int> visible = layout_.pagesIn(offset.y(), offset.y() + viewport()->height());
    if (visible.empty()) return;
    dropFarImages(visible.front(), visible.back());
    // From here the painter draws in column coordinates, which the overlay also expects.
    painter.translate(-offset);
    for (int page : visible) {
        const QRect rect = layout_.pageRect(page);
        if (!rect.intersects(exposed)) continue;
        // White first, so a page whose image is null still shows as blank paper.
        painter.fillRect(rect, Qt::white);
        drawPage(painter, page, rect.intersected(exposed));
        painter.setPen(QColor(0x40, 0x40, 0x40));
        // The outline starts one pixel outside the page's left and top edges.
        painter.drawRect(rect.adjusted(-1, -1, 0, 0));
    }
    if (overlay_) overlay_(painter);
}

void PageView::setOverlay(std::function<void(QPainter&)> draw) {
    overlay_ = std::move(draw);
    viewport()->update();
}

QPoint PageView::toColumn(QPoint viewportPoint) const {
    return viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void PageView::keyPressEvent(QKeyEvent* event) {
    const int y = verticalScrollBar()->value();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
        case Qt::Key_PageDown:
            // PageDown and PageUp step by pages through the layout, not by the viewport's height.
            verticalScrollBar()->setValue(layout_.nextPageTop(y));
            break;
        case Qt::Key_PageUp:
            verticalScrollBar()->setValue(layout_.previousPageTop(y));
            break;
        case Qt::Key_Home:
            goToPage(0);
            break;
        case Qt::Key_End:
            goToPage(layout_.pageCount() - 1);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:  // the plus key without Shift
            // Without Ctrl the key goes to the base class, and this method returns before
            // accepting it.
            if (!ctrl) return QAbstractScrollArea::keyPressEvent(event);
            zoomIn();
            break;
        case Qt::Key_Minus:
            if (!ctrl) return QAbstractScrollArea::keyPressEvent(event);
            zoomOut();
            break;
        default:
            return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

}  // namespace zv::viewer
