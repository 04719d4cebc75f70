/*
 * Finds the DocMDP permission of a document's certification. It looks first through the catalog's
 * /Perms /DocMDP, otherwise it scans the signature fields for a DocMDP transform reference. Any
 * QPDF exception raised while reading counts as the strictest permission.
 */
#include "host/document/DocumentCertification.h"

#include <qpdf/QPDFExc.hh>

#include "host/document/PdfDocument.h"

namespace zv::host {
namespace {

constexpr int kNoChanges = 1;
constexpr int kDefaultPermission = 2;

// The /P of the signature's DocMDP reference; nullopt when it has none.
std::optional<int> docMdpPermission(QPDFObjectHandle signature) {
    std::optional<QPDFObjectHandle> params = docMdpTransformParams(signature);
    if (!params) return std::nullopt;
    // Parameters that are not a dictionary, or that have no /P, get the default of 2.
    if (!params->isDictionary() || !params->hasKey("/P")) return kDefaultPermission;
    QPDFObjectHandle p = params->getKey("/P");
    // A /P that is not an integer or lies outside 1..3, for example 0 or 4, counts as 1.
    if (!p.isInteger()) return kNoChanges;
    const long long value = p.getIntValue();
    return value >= 1 && value <= 3 ? static_cast<int>(value) : kNoChanges;
}

}  // namespace

std::optional<QPDFObjectHandle> docMdpTransformParams(QPDFObjectHandle signature) {
    if (!signature.isDictionary()) return std::nullopt;
    QPDFObjectHandle references = signature.getKey("/Reference");
    if (!references.isArray()) return std::nullopt;
    for (QPDFObjectHandle& reference : references.getArrayAsVector())
        if (reference.isDictionary() && reference.getKey("/TransformMethod").isNameAndEquals("/DocMDP"))
            return reference.getKey("/TransformParams");
    return std::nullopt;
}

std::optional<int> certificationPermission(PdfDocument& document) {
    try {
        QPDFObjectHandle perms = document.qpdf().getRoot().getKey("/Perms");
        // A null /DocMDP counts as absent, so the field scan below runs.
        if (perms.isDictionary() && perms.hasKey("/DocMDP") && !perms.getKey("/DocMDP").isNull()) {
            QPDFObjectHandle signature = perms.getKey("/DocMDP");
            if (!signature.isDictionary()) return kNoChanges;
            // A signature named in /Perms with no DocMDP reference still certifies, with the
            // default of 2.
            return docMdpPermission(signature).value_or(kDefaultPermission);
        }
        // The first field carrying a DocMDP reference decides; fields without one are skipped.
        for (SignatureField& field : document.signatureFields())
            if (const std::optional<int> p = docMdpPermission(field.value)) return p;
        return std::nullopt;
    } catch (const QPDFExc&) {
        // Damaged objects where a certification should be: assume the strictest.
        return kNoChanges;
    }
}

}  // namespace zv::host
