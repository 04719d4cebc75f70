#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <string>

#include "contracts/HostTables.h"

namespace zv::host {
class PdfDocument;
}

// A PDF object handed to a plug-in: a handle of its document, kept in the
// document's arena until the document closes.
struct ZvObj_ {
    zv::host::PdfDocument* document = nullptr;
    QPDFObjectHandle handle;
    std::string scratch;  // backs borrowed name and string values
};
