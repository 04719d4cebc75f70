#pragma once

#include <QPoint>
#include <QRectF>
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "contracts/StampSize.h"
#include "viewer/PageGeometry.h"

namespace zv::host {
class PdfDocument;
}

namespace zv::viewer {

class PageLayout;

// Why a place cannot take a signature; None when it can.
enum class PlacementProblem { None, NoPage, TooSmall, OutsidePage, AcrossPages, FieldSigned };

// Where a new signature goes: a page and a rectangle in default user space
// (left, bottom, width, height), or an empty field of the document.
struct Placement {
    int page = -1;
    QRectF user;
    std::string fieldName;  // UTF-8; empty: a new field
    PlacementProblem problem = PlacementProblem::None;

    bool ok() const { return problem == PlacementProblem::None; }
    // left, top, right, bottom in points, as the signing request takes it.
    std::array<double, 4> requestRect() const;
};

// The smallest signature a reader can still make out, as shown: the host's
// rule for every stamp.
inline constexpr double kMinSignatureWidth = host::kMinStampWidth;
inline constexpr double kMinSignatureHeight = host::kMinStampHeight;

// A signature field's widget on its page.
struct FieldSpot {
    std::string name;  // UTF-8, fully qualified
    int page = -1;
    QRectF user;  // the widget's /Rect, normalised
    bool isSigned = false;
};

// The signature fields of the document that have a widget on a page.
std::vector<FieldSpot> signatureSpots(host::PdfDocument& document);

// The pages as the layout shows them and as the document frames them; one
// frame per page of the layout.
class SignPlacement {
public:
    SignPlacement(const PageLayout& layout, std::vector<PageFrame> frames, std::vector<FieldSpot> spots = {});

    // A rubber band dragged between two points of the page column (pixels
    // from the column's top-left corner).
    Placement drag(QPoint from, QPoint to) const;
    // A click at a point of the column: the field whose widget is there, or
    // a placement with NoPage when there is none.
    Placement click(QPoint at) const;
    // The empty fields' widgets in column pixels, to be highlighted.
    std::vector<QRectF> emptyFieldRects() const;
    // A spot's widget in column pixels.
    QRectF columnRect(int page, const QRectF& user) const;

private:
    int pageAt(QPoint at) const;
    QPointF shownPoints(int page, QPoint at) const;

    const PageLayout& layout_;
    std::vector<PageFrame> frames_;
    std::vector<FieldSpot> spots_;
};

// What the user is told about a placement's problem.
QString placementProblemText(PlacementProblem problem);

}  // namespace zv::viewer
