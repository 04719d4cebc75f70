#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "pki/chain/CertStatus.h"
#include "pki/chain/HttpClient.h"
#include "pki/chain/SslHandles.h"

namespace zv::pki::chain {

// Asks OCSP responders (RFC 6960) and judges their responses. Every failure
// throws RevocationError.
class OcspClient {
public:
    struct Answer {
        CertStatus status;
        std::vector<std::uint8_t> response;  // the DER OCSPResponse
    };

    explicit OcspClient(const HttpClient& http) : http_(http) {}

    // POSTs a request with a nonce about `cert` (issued by `issuer`) to `url`
    // and judges the answer for the time `at`.
    Answer query(const std::string& url, X509* cert, X509* issuer, std::time_t at, std::time_t now) const;

    // Decodes a DER OCSPResponse; empty when it is not one.
    static OcspResponsePtr decode(std::span<const std::uint8_t> der);

    // The status `response` gives `cert` at `at`: the response must be
    // successful, signed by the issuer or by a responder the issuer
    // delegated (OCSP signing usage), speak about the certificate and be
    // current; with `request`, its nonce must match when the responder sent one.
    static CertStatus judge(OCSP_RESPONSE* response, X509* cert, X509* issuer, std::time_t at, std::time_t now,
                            OCSP_REQUEST* request = nullptr);

    // Whether a successful `response` carries a status for `cert`.
    static bool covers(OCSP_RESPONSE* response, X509* cert, X509* issuer);

private:
    const HttpClient& http_;
};

}  // namespace zv::pki::chain
