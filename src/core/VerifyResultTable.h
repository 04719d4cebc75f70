#pragma once

#include <cstdint>

#include "contracts/PdfCore.h"

// How verification outcomes become the four numbers of a VerifyResult, on
// the host's scales.
namespace zv::core {

// The fields for a CAdES verification's status, and whether it counts as a
// success (GetVerifyResult's boolean):
//   0      7 / 14 / 4 (3 when the signer's certificate differs from the one
//          given to BeginVerify) / 0xFFFF, true
//   1 2 4  7 / 2  / 1 / 0, false
//   3 9    7 / 3  / 1 / 0, false
//   5      7 / 6  / 1 / 0, false
//   6      7 / 10 / 1 / 0, false (revoked: a CRL or OCSP answer said so)
//   7      7 / 11 / 1 / 0, false (revocation not checked: no usable answer)
//   8 12   6 / 2  / 1 / 0, false
//   other  0 / 0  / 1 / 0, false
// (DigestValidity / IdentityStatus / SignatureValidity / TrustFlags.)
struct CadesOutcome {
    VerifyResult fields;
    bool success = false;
};
CadesOutcome cadesOutcome(std::int32_t status, bool sameCertificate);

// When the CAdES verification could not run at all (no status came back):
// DigestValidity 1 (error), IdentityStatus 1 (error), SignatureValidity 1
// (not validated), TrustFlags 0, false.
CadesOutcome cadesFailureOutcome();

// The IdentityStatus of a chain error status:
//   the revoked bit (4) with any others -> 10;
//   only the revocation-unknown and offline bits (0x40, 0x1000000, alone or
//   together) -> 11;
//   otherwise compared as a whole number: 1, 2 -> 3; 0x10, 0x100 -> 9;
//   0x20 -> 6; anything else (several bits together) -> 2.
// (0 is handled by applyChainStatus.)
std::int32_t identityOfChainStatus(std::uint32_t chainStatus);

// The chain step of the plain CMS path. A chain without errors sets
// IdentityStatus 14 and TrustFlags 0xFFFF, and SignatureValidity 4 only when
// the signature check passed (a good chain never makes a failed signature
// look valid); otherwise IdentityStatus from identityOfChainStatus and
// TrustFlags 0.
void applyChainStatus(VerifyResult& fields, std::uint32_t chainStatus, bool signatureValid);

}  // namespace zv::core
