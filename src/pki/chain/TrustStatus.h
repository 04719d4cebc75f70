#pragma once

#include <cstdint>

namespace zv::pki {

// Error-status bits of a certificate chain and of its elements. The numbers
// are those of the Windows chain engine (CERT_TRUST_*), because the core's
// verification tables and the texts are keyed on them. 0 means no problem.
enum TrustStatus : std::uint32_t {
    TrustNoError = 0x0,
    TrustIsNotTimeValid = 0x1,
    TrustIsNotTimeNested = 0x2,
    TrustIsRevoked = 0x4,
    TrustIsNotSignatureValid = 0x8,
    TrustIsNotValidForUsage = 0x10,
    TrustIsUntrustedRoot = 0x20,
    TrustRevocationStatusUnknown = 0x40,
    TrustIsCyclic = 0x80,
    TrustInvalidExtension = 0x100,
    TrustInvalidPolicyConstraints = 0x200,
    TrustInvalidBasicConstraints = 0x400,
    TrustInvalidNameConstraints = 0x800,
    TrustHasNotSupportedNameConstraint = 0x1000,
    TrustHasNotDefinedNameConstraint = 0x2000,
    TrustHasNotPermittedNameConstraint = 0x4000,
    TrustHasExcludedNameConstraint = 0x8000,
    TrustIsPartialChain = 0x10000,
    TrustHasWeakSignature = 0x100000,
    TrustIsOfflineRevocation = 0x1000000,
};

}  // namespace zv::pki
