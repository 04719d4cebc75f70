#pragma once

#include "pki/certificates/Certificate.h"

namespace zv::core {

// Why a certificate may not sign now. A signature that its own verification
// would reject is refused before anything is signed.
enum class SignerProblem {
    None,
    // The certificate, or a certificate of its path, is expired or not yet
    // valid now.
    NotTimeValid,
    // A CRL or an OCSP response says the certificate, or one of its path
    // but the root, is revoked.
    Revoked,
};

// The certificate's own validity period is read every time. Revocation is
// judged over the user's trust stores with online OCSP and CRLs (the answer
// reused for a minute, see signerPathStatus). A revocation service that
// cannot be reached or gives no usable answer, a path that does not reach
// the stores' issuers, and stores that cannot be read do not block: the
// signing forms that need a checked path check it themselves.
SignerProblem signerProblem(const pki::Certificate& certificate);

}  // namespace zv::core
