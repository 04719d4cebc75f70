#pragma once

#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "contracts/HostTables.h"

namespace zv::host {

class PdfDocument;

// What the layered appearance is made of.
struct LayeredRequest {
    QPDFObjectHandle content;  // the Form XObject the layout made
    ZvColors colors{};         // the widget's background and border colours
    ZvBorder border{};
    double width = 0, height = 0;  // the field's size; 0 takes the content's box (turned)
    int rotation = 0;              // clockwise turn of the content: 0, 90, 180, 270
};

// The host's signature-appearance service.
//
// layout: each text entry set in its box in the named font (FontLocator),
// at its size or the largest that fits (TextLayout), clipped to the box; the
// glyphs used are embedded as one font subset (EmbeddedFont). Each stream
// entry's operators are drawn in its box, origin at the box's lower-left
// corner, clipped to it; operators whose q/Q or BT/ET do not nest are
// refused. Entries are drawn in chain order. The entries' own streams are
// read, never referenced, so they are not written with the document.
//
// wrapLayered: the standard layered signature appearance: a top form of the
// field's size (background, border, then /FRM turned by the rotation and
// fitted to the field), /FRM drawing /n0 (a blank layer) and /n2 (the
// content).
//
// Both throw HostError for what they refuse.
class AppearanceService {
public:
    static QPDFObjectHandle layout(PdfDocument& document, const std::string& fontName, const ZvLayoutEntry* first,
                                   const ZvFixedRect& box);
    static QPDFObjectHandle wrapLayered(PdfDocument& document, const LayeredRequest& request);
    // A blank appearance for a field the handler draws nothing into.
    static QPDFObjectHandle blank(PdfDocument& document, double width, double height);
};

}  // namespace zv::host
