#pragma once

#include <string>
#include <string_view>

#include "services/PkiDirectory.h"

namespace zv::testsvc {

// OCSP responder (RFC 6960) for the certificates ca issued: the status comes
// from index.txt (good, revoked with time and reason, unknown for a serial it
// does not list or another issuer), the response is signed by ocsp.cer with
// GOST R 34.11-2012 256-bit and carries the request's nonce.
class OcspResponder {
public:
    explicit OcspResponder(const PkiDirectory& pki);

    // A DER OCSPResponse for a DER OCSPRequest; a malformed request gets the
    // malformedRequest status. Only a failure of the service itself throws.
    std::string respond(std::string_view request) const;

private:
    const PkiDirectory& pki_;
};

}  // namespace zv::testsvc
