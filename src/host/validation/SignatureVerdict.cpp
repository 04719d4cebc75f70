/*
 * Turns one ValidationOutcome into a SignatureVerdict through checks in a fixed order: damage the
 * host found, then a handler answer for altered bytes, then a forbidden modification, then the
 * handler's digest and identity values. readChain turns the identity value into the chain and
 * revocation words the report prints. broken() groups the faults whose signed content no longer
 * matches the file.
 */
#include "host/validation/SignatureVerdict.h"

#include "host/validation/SignatureValidator.h"

namespace zv::host {
namespace {

// IdentityStatus values the handler reports.
constexpr std::int32_t kIdentityExpired = 3;
constexpr std::int32_t kIdentityRevoked = 10;
constexpr std::int32_t kIdentityRevocationUnknown = 11;
constexpr std::int32_t kIdentityTrusted = 14;

// Only the trusted and revoked cases set revocationStatus; every other case keeps the verdict's
// default "unknown".
void readChain(SignatureVerdict& v, std::int32_t identity) {
    switch (identity) {
        case kIdentityTrusted:
            v.chainStatus = "trusted";
            v.revocationStatus = "good";
            break;
        case kIdentityRevoked:
            v.chainStatus = "revoked";
            v.revocationStatus = "revoked";
            break;
        case kIdentityRevocationUnknown:
            v.chainStatus = "unknown";
            break;
        case kIdentityExpired:
            v.chainStatus = "expired";
            break;
        case 0:
        case 1:
            v.chainStatus = "error";
            break;
        default:
            v.chainStatus = "untrusted";
            break;
    }
}

}  // namespace

// Damaged, Altered, ChangedAfterSigning and AgainstCertification count here; Revoked, Expired and
// the undecided faults do not.
bool SignatureVerdict::broken() const {
    return fault == SignatureFault::Damaged || fault == SignatureFault::Altered ||
           fault == SignatureFault::ChangedAfterSigning || fault == SignatureFault::AgainstCertification;
}

SignatureVerdict judgeSignature(const ValidationOutcome& o) {
    SignatureVerdict v;
    if (o.damaged) {
        v.fault = SignatureFault::Damaged;
        return v;
    }
    // The result dictionary is read before o.handled is checked, so it must exist whenever the
    // signature is not damaged; without a handler, digest and identity are forced to 0 while "id"
    // is still read.
    const ZvDict_& r = *o.result;
    const std::int32_t digest = o.handled ? r.getInt("digest").value_or(0) : 0;
    const std::int32_t validity = r.getInt("id").value_or(1);
    const std::int32_t identity = o.handled ? r.getInt("idFull").value_or(0) : 0;
    if (o.handled && (digest == 6 || validity == 2)) {
        v.fault = SignatureFault::Altered;
        return v;
    }
    // The modification report decides even when no handler could confirm the
    // signature itself: a forbidden change is never "unknown".
    if (!o.modification.allowed) {
        // Certification counts only with a DocMDP level above 0 and a known change class; level 1
        // with a FormFilling change gives AgainstCertification, while any change of class Other
        // gives ChangedAfterSigning.
        const bool certified = o.modification.docMdpLevel > 0 && o.modification.kind != ModificationClass::Other;
        v.fault = certified ? SignatureFault::AgainstCertification : SignatureFault::ChangedAfterSigning;
        readChain(v, identity);
        return v;
    }
    // Without a handler, or with a digest value other than 7, the default verdict stands:
    // NotValidated, chain "error", revocation "unknown".
    if (!o.handled) return v;
    if (digest != 7) return v;
    readChain(v, identity);
    if (o.valid()) {
        v.fault = SignatureFault::None;
    } else if (identity == kIdentityRevoked) {
        v.fault = SignatureFault::Revoked;
    } else if (identity == kIdentityRevocationUnknown) {
        v.fault = SignatureFault::RevocationUnknown;
    } else if (identity == kIdentityExpired) {
        v.fault = SignatureFault::Expired;
    } else if (identity == 0 || identity == 1) {
        v.fault = SignatureFault::NotValidated;
    } else {
        v.fault = SignatureFault::Untrusted;
        // A trusted identity without the trust flags is a chain the handler
        // did not vouch for.
        if (identity == kIdentityTrusted) v.chainStatus = "untrusted";
    }
    return v;
}

}  // namespace zv::host
