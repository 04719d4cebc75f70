/*
 * Reads a page's crop box and rotation through qpdf, and maps between default user space (y up)
 * and the page as shown (from its top-left corner, y down, turned clockwise). Both point mappings
 * pass through an unrotated frame from the crop's top-left corner (p right, q down), so toShown
 * undoes toUserSpace for each of the four rotations.
 */
#include "viewer/PageGeometry.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>

#include "host/document/PdfDocument.h"

namespace zv::viewer {
namespace {

QRectF boxOf(QPDFObjectHandle box) {
    // A missing or malformed box gives an empty rectangle, which pageFrame replaces.
    if (!box.isRectangle()) return {};
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    return QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)).normalized();
}

}  // namespace

// At 90 and 270 a 612 x 792 crop shows as 792 x 612.
QSizeF PageFrame::shownSize() const { return rotation % 180 == 0 ? crop.size() : crop.size().transposed(); }

PageFrame pageFrame(host::PdfDocument& document, int page) {
    QPDFObjectHandle handle = document.page(page);
    PageFrame frame;
    // A page index that gives no page object leaves the default frame: an empty crop and rotation
    // 0.
    if (handle.isNull()) return frame;
    QPDFPageObjectHelper helper(handle);
    QRectF media = boxOf(helper.getAttribute("/MediaBox", false));
    if (media.isEmpty()) media = QRectF(0, 0, 612, 792);
    const QRectF crop = boxOf(helper.getAttribute("/CropBox", false));
    frame.crop = crop.isEmpty() ? media : crop.intersected(media);
    // A crop box wholly outside the media box falls back to the media box.
    if (frame.crop.isEmpty()) frame.crop = media;
    QPDFObjectHandle rotate = helper.getAttribute("/Rotate", false);
    if (rotate.isNumber()) {
        // Only multiples of 90 are meaningful; others are taken to the one below.
        const long long turns = static_cast<long long>(std::floor(rotate.getNumericValue() / 90.0));
        // /Rotate -90 gives turns -1 and (-1 % 4 + 4) % 4 = 3, so 270; 450 gives turns 5, so 90.
        frame.rotation = static_cast<int>(((turns % 4) + 4) % 4) * 90;
    }
    return frame;
}

QPointF toUserSpace(const PageFrame& frame, QPointF shown) {
    const double w = frame.crop.width();
    const double h = frame.crop.height();
    // Unrotated point from the top-left corner (p right, q down).
    double p = shown.x();
    double q = shown.y();
    switch (frame.rotation) {
        case 90:
            p = shown.y();
            q = h - shown.x();
            break;
        case 180:
            p = w - shown.x();
            q = h - shown.y();
            break;
        case 270:
            p = w - shown.y();
            q = shown.x();
            break;
        default:
            break;
    }
    // crop.top() is the lower edge here, since crop holds left and bottom; at 90 on a 612 x 792
    // crop, shown (0, 0) gives p 0 and q 792, so user (0, 0).
    return {frame.crop.left() + p, frame.crop.top() + h - q};
}

QPointF toShown(const PageFrame& frame, QPointF user) {
    const double w = frame.crop.width();
    const double h = frame.crop.height();
    const double p = user.x() - frame.crop.left();
    const double q = frame.crop.top() + h - user.y();
    switch (frame.rotation) {
        case 90:
            return {h - q, p};
        case 180:
            return {w - p, h - q};
        case 270:
            return {q, w - p};
        default:
            return {p, q};
    }
}

QRectF toUserSpace(const PageFrame& frame, const QRectF& shown) {
    return QRectF(toUserSpace(frame, shown.topLeft()), toUserSpace(frame, shown.bottomRight())).normalized();
}

QRectF toShown(const PageFrame& frame, const QRectF& user) {
    return QRectF(toShown(frame, user.topLeft()), toShown(frame, user.bottomRight())).normalized();
}

}  // namespace zv::viewer
