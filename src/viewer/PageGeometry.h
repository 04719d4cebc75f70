#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace zv::host {
class PdfDocument;
}

namespace zv::viewer {

// How a page is shown: its crop box in default user space (points, y up)
// and its /Rotate, turned to 0, 90, 180 or 270 (clockwise when shown).
struct PageFrame {
    QRectF crop;  // left, bottom, width, height; normalised
    int rotation = 0;

    // The size shown, in points: width and height swap at 90 and 270.
    QSizeF shownSize() const;
};

// The page's frame as the document gives it: /CropBox (else /MediaBox,
// else US Letter) clipped to the media box, /Rotate inherited from the page
// tree. Throws what qpdf throws for a damaged page.
PageFrame pageFrame(host::PdfDocument& document, int page);

// Between points on the page as shown (from its top-left corner, y down,
// rotation applied) and default user space, which widget rectangles use.
QPointF toUserSpace(const PageFrame& frame, QPointF shown);
QPointF toShown(const PageFrame& frame, QPointF user);
// Rectangles map corner by corner; the result is normalised. A user-space
// rectangle is left, bottom, width, height.
QRectF toUserSpace(const PageFrame& frame, const QRectF& shown);
QRectF toShown(const PageFrame& frame, const QRectF& user);

}  // namespace zv::viewer
