#pragma once

#include <memory>
#include <vector>

#include "pki/chain/ChainOptions.h"
#include "pki/chain/ChainResult.h"
#include "pki/chain/TrustStatus.h"
#include "pki/chain/X509Ref.h"
#include "zvlib/Export.h"

namespace zv::pki {

// Builds certificate chains over a fixed set of trusted roots and
// intermediate certificates, and judges them: time validity, signatures,
// extensions and constraints, trust, and (as the options ask) revocation
// through OCSP and CRLs. The outcome is told in TrustStatus bits, so a chain
// without any problem has the status 0.
//
// Revocation, for each certificate in the scope with its issuer in the chain:
// the supplied OCSP responses and CRLs first, then (online) each OCSP
// responder of the authority information access, then each http(s) CRL
// distribution point. An OCSP response counts when it is successful, signed
// by the issuer or by a responder certificate the issuer gave the OCSP
// signing usage, carries the request's nonce (when the responder sent one)
// and is current; a CRL when it is the issuer's complete CRL, signed by it
// and current. "Current" means issued no later than now and not expired
// before the check time (five minutes of skew). A revocation dated after the
// check time does not count. The first usable answer decides:
//   good                          no bit
//   revoked                       TrustIsRevoked
//   no usable answer              TrustRevocationStatusUnknown, plus
//                                 TrustIsOfflineRevocation when a source was
//                                 unreachable (connection, timeout) or the
//                                 network was not allowed; not when the
//                                 certificate names no source or every source
//                                 answered with something unusable
//   issuer missing (partial chain) TrustRevocationStatusUnknown
// Each element lists the sources that failed, with OCSP_E_* codes.
//
// An engine may be shared by threads; it keeps the CRLs it fetched (only
// those that verified, each until its next update).
class ZV_EXPORT ChainEngine {
public:
    ChainEngine(std::vector<X509Ref> trustedRoots, std::vector<X509Ref> intermediates);
    ~ChainEngine();
    ChainEngine(const ChainEngine&) = delete;
    ChainEngine& operator=(const ChainEngine&) = delete;

    // The chain of `certificate` (its first element), built from the
    // engine's certificates and `extraCertificates` (e.g. a signed message's
    // own), up to a trusted root where one is reachable; otherwise as far as
    // issuers are found. Throws OpenSslError when OpenSSL itself fails and
    // std::invalid_argument for a null certificate.
    ChainResult build(const X509Ref& certificate, const std::vector<X509Ref>& extraCertificates = {},
                      const ChainOptions& options = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zv::pki
