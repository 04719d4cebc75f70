#pragma once

#include <string>
#include <string_view>

#include "services/PkiDirectory.h"

namespace zv::testsvc {

// RFC 3161 time-stamp authority over the test PKI: signs with tsa.key.pem
// (GOST R 34.11-2012 256-bit digest), accepts message imprints made with any
// of the three GOST hashes, copies the nonce, includes tsa.cer and ca.cer
// when the request asks for certificates.
class TimeStampResponder {
public:
    enum class Mode {
        Grant,         // an honest answer
        Reject,        // status "rejection" with a failure reason, no token
        WrongImprint,  // a granted token over an imprint of other data
    };

    explicit TimeStampResponder(const PkiDirectory& pki);

    // A DER TimeStampResp for a DER TimeStampReq. A malformed or unacceptable
    // request gets a rejection response, as the RFC asks; only a failure of
    // the service itself throws.
    std::string respond(std::string_view query, Mode mode) const;

private:
    const PkiDirectory& pki_;
};

}  // namespace zv::testsvc
