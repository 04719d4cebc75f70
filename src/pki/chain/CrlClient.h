#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>

#include "pki/chain/CertStatus.h"
#include "pki/chain/CrlCache.h"
#include "pki/chain/HttpClient.h"

namespace zv::pki::chain {

// Fetches CRLs from distribution points and judges them. Every failure
// throws RevocationError.
class CrlClient {
public:
    explicit CrlClient(const HttpClient& http) : http_(http) {}

    // GETs the CRL at `url` (DER or PEM).
    std::shared_ptr<const CrlData> fetch(const std::string& url) const;

    // Decodes a DER or PEM CRL; null when it is not one.
    static std::shared_ptr<const CrlData> decode(std::span<const std::uint8_t> bytes);

    // The status `crl` gives `cert` at `at`: the CRL must be a complete CRL
    // of `issuer`, signed by it, and current.
    static CertStatus judge(X509_CRL* crl, X509* cert, X509* issuer, std::time_t at, std::time_t now);

private:
    const HttpClient& http_;
};

}  // namespace zv::pki::chain
