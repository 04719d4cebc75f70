#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include "host/HostTables.h"

namespace zv::host {

class PdfDocument;

// The host's signature-appearance service. This is the minimal drawing:
// each text entry set in Helvetica in its box (one line per line feed,
// automatic size when none is given, characters outside Latin-1 shown as
// '?'), each stream entry's operators drawn in its box, and the standard
// layered appearance (n0 blank layer, n2 content) around the result.
class AppearanceService {
public:
    static QPDFObjectHandle layout(PdfDocument& document, const ZvLayoutRequest& request, const ZvLayoutEntry* first,
                                   const ZvFixedRect& box);
    static QPDFObjectHandle wrapLayered(PdfDocument& document, QPDFObjectHandle content, int rotation);
    // A blank appearance for a field the handler draws nothing into.
    static QPDFObjectHandle blank(PdfDocument& document, double width, double height);
};

}  // namespace zv::host
