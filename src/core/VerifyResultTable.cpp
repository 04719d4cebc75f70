/*
 * Turns a CAdES verification status, or a certificate-chain error status, into the four numbers of
 * a VerifyResult. Every failing CAdES case is built by one helper that fixes SignatureValidity at
 * 1 and TrustFlags at 0, so kTrusted is set only for CAdES status 0 and for a chain with no error.
 */
#include "core/VerifyResultTable.h"

#include "pki/chain/TrustStatus.h"

namespace zv::core {
namespace {

constexpr std::int32_t kTrusted = 0xFFFF;

// Assigns all four fields, so a failing outcome never depends on VerifyResult's own initial
// values.
CadesOutcome failed(std::int32_t digest, std::int32_t identity) {
    CadesOutcome outcome;
    outcome.fields.DigestValidity = digest;
    outcome.fields.IdentityStatus = identity;
    outcome.fields.SignatureValidity = 1;
    outcome.fields.TrustFlags = 0;
    outcome.success = false;
    return outcome;
}

}  // namespace

CadesOutcome cadesOutcome(std::int32_t status, bool sameCertificate) {
    switch (status) {
        case 0: {
            CadesOutcome outcome;
            outcome.fields.DigestValidity = 7;
            outcome.fields.IdentityStatus = 14;
            outcome.fields.SignatureValidity = sameCertificate ? 4 : 3;
            outcome.fields.TrustFlags = kTrusted;
            outcome.success = true;
            return outcome;
        }
        case 1:
        case 2:
        case 4:
            return failed(7, 2);
        case 3:
        case 9:
            return failed(7, 3);
        case 5:
            return failed(7, 6);
        case 6:
            return failed(7, 10);
        // No revocation answer (services unreachable, unusable answers):
        // unknown, never revoked.
        case 7:
            return failed(7, 11);
        case 8:
        case 12:
            return failed(6, 2);
        // Any unlisted status, negative ones included, ends here.
        default:
            return failed(0, 0);
    }
}

CadesOutcome cadesFailureOutcome() { return failed(1, 1); }

// The two bit tests run before the whole-number switch: 0x1000040 gives 11, while 0x1000041 passes
// both tests, reaches the switch, matches no case and gives 2.
std::int32_t identityOfChainStatus(std::uint32_t chainStatus) {
    using namespace pki;
    constexpr std::uint32_t revocationUnknown = TrustRevocationStatusUnknown | TrustIsOfflineRevocation;
    // Only a CRL or OCSP answer sets the revoked bit, and it outweighs
    // everything else the chain has.
    if ((chainStatus & TrustIsRevoked) != 0) return 10;
    // An unreachable service sets both unknown bits at once: still unknown.
    if (chainStatus != 0 && (chainStatus & ~revocationUnknown) == 0) return 11;
    switch (chainStatus) {
        case TrustIsNotTimeValid:
        case TrustIsNotTimeNested:
            return 3;
        case TrustIsNotValidForUsage:
        case TrustInvalidExtension:
            return 9;
        case TrustIsUntrustedRoot:
            return 6;
        default:
            return 2;
    }
}

void applyChainStatus(VerifyResult& fields, std::uint32_t chainStatus, bool signatureValid) {
    // Cleared first so no earlier TrustFlags value survives an error status; on an error,
    // SignatureValidity keeps whatever the caller set.
    fields.TrustFlags = 0;
    if (chainStatus == pki::TrustNoError) {
        if (signatureValid) fields.SignatureValidity = 4;
        fields.IdentityStatus = 14;
        fields.TrustFlags = kTrusted;
        return;
    }
    fields.IdentityStatus = identityOfChainStatus(chainStatus);
}

}  // namespace zv::core
