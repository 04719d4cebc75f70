#pragma once

#include <array>
#include <string>

#include "host/HostLanguage.h"
#include "zvlib/Export.h"

namespace zv::host {

class PdfDocument;

// A page's visible area in default user space (points, y up): its
// /CropBox clipped to its /MediaBox (else the media box, else US Letter),
// both inherited from the page tree, and its /Rotate turned to 0, 90, 180
// or 270.
struct PageBox {
    double left = 0, bottom = 0, right = 612, top = 792;
    int rotation = 0;
};

ZV_EXPORT PageBox pageBox(PdfDocument& document, int pageIndex);

enum class StampProblem { None, NotPositive, OutsidePage, TooSmall };

// A stamp's box as a signing request gives it (left, top, right, bottom in
// default user space, the coordinates written to the widget's /Rect as
// they are) against its page: right must lie past left and top above
// bottom, the box within the page's box, and the box as shown (width and
// height swap at 90 and 270) at least kMinStampWidth by kMinStampHeight.
ZV_EXPORT StampProblem stampProblem(const std::array<double, 4>& box, const PageBox& page);

// The refusal's sentence: the box and the page's box in points, the page
// counted from 1.
ZV_EXPORT std::u16string stampProblemText(StampProblem problem, const std::array<double, 4>& box, const PageBox& page,
                                          int pageIndex, HostLanguage language);

}  // namespace zv::host
