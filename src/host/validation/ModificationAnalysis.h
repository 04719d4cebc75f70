#pragma once

#include <cstdint>
#include <string>

#include "zvlib/Export.h"

namespace zv::host {

class PdfDocument;

// What the revisions appended after a signature's signed range changed, from
// the least to the most (a report names the most far-reaching change found).
enum class ModificationClass : std::int32_t {
    None = 0,          // nothing follows the signed range
    Revalidation = 1,  // validation data only (certificates, OCSP responses, CRLs)
    Signatures = 2,    // new signature fields with their widgets, appearances and values
    FormFilling = 3,   // values of existing form fields (and their appearances)
    Annotations = 4,   // annotations added, changed or removed
    Other = 5,         // anything else: page content, pages, catalogue, earlier objects
};

// The DocMDP permission of a certified document: 1 no changes, 2 form
// filling and signing, 3 also annotations; 0 when the document is not
// certified.
struct ModificationReport {
    ModificationClass kind = ModificationClass::None;
    std::int32_t docMdpLevel = 0;
    bool allowed = true;  // kind is within what the signature's document permits
    std::string change;   // the first change beyond what is permitted (English, for logs), else empty
};

// Classifies the updates appended after the signed revision that ends at
// signedEnd (the end of the signature's byte range). Objects are compared as
// qpdf resolves them in each revision, not as bytes. Never throws: a signed
// range that does not end at a revision, or a later revision that cannot be
// read, is reported as Other with the reason in change.
ZV_EXPORT ModificationReport analyseModifications(PdfDocument& document, std::uint64_t signedEnd);

// The name of a class for reports: "none", "revalidation", "signatures",
// "form-filling", "annotations", "other".
ZV_EXPORT const char* modificationClassName(ModificationClass kind);

}  // namespace zv::host
