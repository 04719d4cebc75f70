/*
 * Classifies what changed after a signed range by comparing only the range's end with the
 * document's file size. When bytes follow, it reports Other with a reason. It also names each
 * class for output.
 */
#include "host/ModificationAnalysis.h"

#include "host/PdfDocument.h"

namespace zv::host {

ModificationReport analyseModifications(PdfDocument& document, std::uint64_t signedEnd) {
    ModificationReport report;
    if (signedEnd < document.fileSize()) report.kind = ModificationClass::Other;
    // allowed holds only while kind stayed None.
    report.allowed = report.kind == ModificationClass::None;
    if (!report.allowed) report.change = "bytes follow the signed range";
    return report;
}

const char* modificationClassName(ModificationClass kind) {
    switch (kind) {
        case ModificationClass::None: return "none";
        case ModificationClass::Revalidation: return "revalidation";
        case ModificationClass::Signatures: return "signatures";
        case ModificationClass::FormFilling: return "form-filling";
        case ModificationClass::Annotations: return "annotations";
        case ModificationClass::Other: return "other";
    }
    // Reached only for a value outside the listed enumerators.
    return "other";
}

}  // namespace zv::host
