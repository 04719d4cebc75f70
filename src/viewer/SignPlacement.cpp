/*
 * Maps between the viewer's page column in pixels and PDF default user space so the user can
 * choose where a signature goes. signatureSpots collects each signature field's widget rectangle
 * and page; SignPlacement then holds a PageLayout reference, which must outlive it, plus one
 * PageFrame per page and those spots. drag turns a rubber band into a user-space rectangle or a
 * PlacementProblem, and click picks the field under the pointer. columnRect and emptyFieldRects go
 * the other way, for drawing field outlines, and placementProblemText gives each problem its
 * translated message.
 */
#include "viewer/SignPlacement.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>

#include "host/document/PdfDocument.h"
#include "viewer/PageLayout.h"

namespace zv::viewer {
namespace {

// Pixels are whole; a drag that ends on the page's last pixel is on it.
constexpr double kEdgeSlack = 0.5;

QRectF rectOf(QPDFObjectHandle box) {
    // A /Rect that is missing or not a rectangle gives an empty QRectF, which signatureSpots then
    // drops for its zero size.
    if (!box.isRectangle()) return {};
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    // normalized() orders the corners, because a /Rect may list them in either order.
    return QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)).normalized();
}

}  // namespace

std::array<double, 4> Placement::requestRect() const { return {user.left(), user.bottom(), user.right(), user.top()}; }

std::vector<FieldSpot> signatureSpots(host::PdfDocument& document) {
    std::map<QPDFObjGen, int> pageOf;
    const int pages = document.pageCount();
    // Pages are keyed by object and generation number so a widget's /P reference can be turned
    // into a page index.
    for (int i = 0; i < pages; ++i) pageOf.emplace(document.page(i).getObjGen(), i);
    // Widgets without /P are found through the pages' annotations.
    std::map<QPDFObjGen, int> annotated;
    for (int i = 0; i < pages; ++i) {
        QPDFObjectHandle annots = document.page(i).getKey("/Annots");
        if (!annots.isArray()) continue;
        // Only indirect annotations are recorded. emplace keeps the first page when one widget is
        // listed on several pages.
        for (int a = 0; a < annots.getArrayNItems(); ++a)
            if (annots.getArrayItem(a).isIndirect()) annotated.emplace(annots.getArrayItem(a).getObjGen(), i);
    }
    std::vector<FieldSpot> spots;
    for (host::SignatureField& field : document.signatureFields()) {
        // A widget that is not a dictionary has no /Rect or /P to read, so its field is skipped.
        if (field.widget.isNull() || !field.widget.isDictionary()) continue;
        FieldSpot spot;
        spot.name = field.name;
        // A dictionary /V means the field already holds a signature.
        spot.isSigned = field.value.isDictionary();
        spot.user = rectOf(field.widget.getKey("/Rect"));
        // /P wins when it names a page of this document. Otherwise the /Annots lookup is used, and
        // page stays -1 when neither finds the widget.
        if (QPDFObjectHandle p = field.widget.getKey("/P"); p.isIndirect() && pageOf.count(p.getObjGen()) != 0)
            spot.page = pageOf[p.getObjGen()];
        else if (field.widget.isIndirect() && annotated.count(field.widget.getObjGen()) != 0)
            spot.page = annotated[field.widget.getObjGen()];
        // Spots with no page or a zero-size rectangle are dropped, so every kept spot can be hit
        // and drawn.
        if (spot.page >= 0 && spot.user.width() > 0 && spot.user.height() > 0) spots.push_back(std::move(spot));
    }
    return spots;
}

SignPlacement::SignPlacement(const PageLayout& layout, std::vector<PageFrame> frames, std::vector<FieldSpot> spots)
    : layout_(layout), frames_(std::move(frames)), spots_(std::move(spots)) {}

int SignPlacement::pageAt(QPoint at) const {
    // Pages without a frame are never reported, so callers can index frames_ with any non-negative
    // result; the first page whose rectangle holds the point wins.
    const int pages = std::min(layout_.pageCount(), static_cast<int>(frames_.size()));
    for (int i = 0; i < pages; ++i)
        if (layout_.pageRect(i).contains(at)) return i;
    return -1;
}

QPointF SignPlacement::shownPoints(int page, QPoint at) const {
    const QRect rect = layout_.pageRect(page);
    const double scale = layout_.scale();
    // The pixel offset from the page's top-left corner divided by the scale gives shown points
    // with y downward; e.g. at scale 2, a pixel 100 right of the page's left edge is 50 points in.
    return {(at.x() - rect.left()) / scale, (at.y() - rect.top()) / scale};
}

Placement SignPlacement::drag(QPoint from, QPoint to) const {
    Placement placement;
    const int first = pageAt(from);
    const int last = pageAt(to);
    // With neither end on a page the result is NoPage. With one end off the pages it is
    // OutsidePage on the page that was hit, which std::max picks because the other index is -1.
    if (first < 0 && last < 0) {
        placement.problem = PlacementProblem::NoPage;
        return placement;
    }
    if (first < 0 || last < 0) {
        placement.page = std::max(first, last);
        placement.problem = PlacementProblem::OutsidePage;
        return placement;
    }
    placement.page = first;
    // Both ends are on pages but on different ones, so the starting page is reported.
    if (first != last) {
        placement.problem = PlacementProblem::AcrossPages;
        return placement;
    }
    const PageFrame& frame = frames_[static_cast<std::size_t>(first)];
    const QRectF shown = QRectF(shownPoints(first, from), shownPoints(first, to)).normalized();
    const QSizeF size = frame.shownSize();
    // kEdgeSlack is compared in shown points, so at scale 1 a band ending half a pixel past the
    // page edge is still accepted.
    if (shown.left() < -kEdgeSlack || shown.top() < -kEdgeSlack || shown.right() > size.width() + kEdgeSlack ||
        shown.bottom() > size.height() + kEdgeSlack) {
        placement.problem = PlacementProblem::OutsidePage;
        return placement;
    }
    // Within the crop box, whatever a pixel's rounding added.
    const QRectF inside = shown.intersected(QRectF(QPointF(0, 0), size));
    // The band is clipped to the shown page first, and the user-space result is then clipped to
    // the crop box, so the slack never leaves the rectangle partly off the page.
    placement.user = toUserSpace(frame, inside).intersected(frame.crop);
    // The size is judged in shown points. A TooSmall placement still carries its page and
    // rectangle.
    if (inside.width() < kMinSignatureWidth || inside.height() < kMinSignatureHeight)
        placement.problem = PlacementProblem::TooSmall;
    return placement;
}

Placement SignPlacement::click(QPoint at) const {
    Placement placement;
    const int page = pageAt(at);
    placement.page = page;
    // NoPage is the default. It stays when the click misses every page or hits no field, and in
    // that second case the page is still set.
    placement.problem = PlacementProblem::NoPage;
    if (page < 0) return placement;
    const QPointF shown = shownPoints(page, at);
    const PageFrame& frame = frames_[static_cast<std::size_t>(page)];
    for (const FieldSpot& spot : spots_) {
        // Each widget is converted to this page's shown points and hit-tested there; the first
        // spot in document order that holds the point wins.
        if (spot.page != page || !toShown(frame, spot.user).contains(shown)) continue;
        placement.fieldName = spot.name;
        placement.user = spot.user;
        // A signed field still returns its name and rectangle, but with FieldSigned, so ok() is
        // false.
        placement.problem = spot.isSigned ? PlacementProblem::FieldSigned : PlacementProblem::None;
        return placement;
    }
    return placement;
}

QRectF SignPlacement::columnRect(int page, const QRectF& user) const {
    // Pages out of range, including -1, give an empty rectangle.
    if (page < 0 || page >= layout_.pageCount() || page >= static_cast<int>(frames_.size())) return {};
    const QRectF shown = toShown(frames_[static_cast<std::size_t>(page)], user);
    const double scale = layout_.scale();
    const QRect rect = layout_.pageRect(page);
    // This is the inverse of shownPoints: shown points times the scale, plus the page's pixel
    // origin.
    return QRectF(rect.left() + shown.left() * scale, rect.top() + shown.top() * scale, shown.width() * scale,
                  shown.height() * scale);
}

std::vector<QRectF> SignPlacement::emptyFieldRects() const {
    std::vector<QRectF> rects;
    // A spot whose page is out of range adds an empty rectangle rather than being skipped, so
    // there is one entry for each unsigned spot.
    for (const FieldSpot& spot : spots_)
        if (!spot.isSigned) rects.push_back(columnRect(spot.page, spot.user));
    return rects;
}

QString placementProblemText(PlacementProblem problem) {
    switch (problem) {
        case PlacementProblem::None:
            return {};
        case PlacementProblem::NoPage:
            return QCoreApplication::translate("SignPlacement",
                                               "Drag a rectangle on a page or click an empty signature field.");
        case PlacementProblem::TooSmall:
            // %1 and %2 are the minimum width and height in points.
            return QCoreApplication::translate("SignPlacement",
                                               "The signature's rectangle is too small to be read: make it at "
                                               "least %1 by %2 points.")
                .arg(kMinSignatureWidth)
                .arg(kMinSignatureHeight);
        case PlacementProblem::OutsidePage:
            return QCoreApplication::translate("SignPlacement",
                                               "The signature's rectangle goes beyond the page: keep it on the page.");
        case PlacementProblem::AcrossPages:
            return QCoreApplication::translate("SignPlacement",
                                               "The signature's rectangle crosses from one page to another: keep "
                                               "it on one page.");
        case PlacementProblem::FieldSigned:
            return QCoreApplication::translate("SignPlacement",
                                               "This signature field is signed already: choose an empty field or "
                                               "drag a new rectangle.");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

}  // namespace zv::viewer
