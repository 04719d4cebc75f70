#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <optional>

#include "zvlib/Export.h"

namespace zv::host {

class PdfDocument;

// The DocMDP permission of a document's certification: 1 no changes, 2 form
// filling and signing, 3 also annotations; nullopt when the document is not
// certified.
//
// The certification is the signature the catalog's /Perms /DocMDP names;
// failing that, a signature whose /Reference carries a DocMDP transform (a
// writer that forgot /Perms still meant to certify). A missing /P means 2,
// as PDF defines it (so does a certification without a DocMDP reference);
// a /P that is not 1, 2 or 3, a /DocMDP that is no dictionary, or objects
// too damaged to read count as 1: a document whose author may have
// forbidden changes is not changed.
ZV_EXPORT std::optional<int> certificationPermission(PdfDocument& document);

// The /TransformParams of a signature dictionary's first DocMDP reference
// (whatever its type); nullopt when the signature has no such reference.
std::optional<QPDFObjectHandle> docMdpTransformParams(QPDFObjectHandle signature);

}  // namespace zv::host
