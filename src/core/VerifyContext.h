#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "contracts/PdfCore.h"
#include "pki/cades/CadesVerifier.h"
#include "pki/cades/TimeStampToken.h"
#include "pki/certificates/Certificate.h"

namespace zv::core {

// Where a verification context stands. A context verifies one signature.
enum VerifyState : std::int32_t {
    VerifyCreated = 0,       // CreateVerifyContext
    VerifyOpen = 1,          // BeginVerify: the signature is decoded
    VerifyContentGiven = 2,  // a successful UpdateVerify
    VerifyDone = 3,          // GetVerifyResult
    VerifyDestroyed = 4,     // DestroyVerifyContext, just before the context goes
};

// One verification, owned by the caller from CreateVerifyContext to
// DestroyVerifyContext. The first four fields are the VerifyResult that
// GetVerifyResult copies out.
struct VerifyContext {
    std::int32_t DigestValidity = 2;
    std::int32_t TrustFlags = 0;
    std::int32_t SignatureValidity = 1;
    std::int32_t IdentityStatus = 0;
    std::int32_t state = VerifyCreated;
    // The signer's certificate built from the bytes given to BeginVerify.
    pki::Certificate certificate;
    std::int32_t cadesType = CadesNone;
    // The detached signature and the running digest of the content.
    std::unique_ptr<pki::cades::CadesVerifier> message;
    // The (first) signature time stamp of a CAdES-T or X Long Type 1 signature.
    std::optional<pki::cades::TimeStampToken> timeStamp;
};

}  // namespace zv::core
