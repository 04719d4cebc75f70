#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "pki/chain/ChainElement.h"
#include "pki/chain/ChainOptions.h"
#include "pki/chain/CrlCache.h"
#include "pki/chain/HttpClient.h"
#include "pki/chain/SslHandles.h"

namespace zv::pki::chain {

// The revocation status of one certificate.
struct RevocationOutcome {
    enum class Status { Good, Revoked, Unknown } status = Status::Unknown;
    // Unknown because a source could not be reached (or the network was not
    // allowed), rather than because none gave a usable answer.
    bool offline = false;
    RevocationSource source = RevocationSource::Unknown;
    std::vector<std::uint8_t> data;  // the deciding OCSP response or CRL
    std::vector<RevocationFailure> failures;
};

// Finds the revocation status of certificates for one chain: first from the
// supplied OCSP responses and CRLs, then (when allowed) from the
// certificate's OCSP responders, then from its CRL distribution points.
class RevocationChecker {
public:
    RevocationChecker(const ChainOptions& options, CrlCache& cache, std::time_t at, std::time_t now);

    RevocationOutcome check(X509* cert, X509* issuer) const;

private:
    struct SuppliedOcsp {
        OcspResponsePtr response;
        std::vector<std::uint8_t> der;
    };

    bool fromSupplied(X509* cert, X509* issuer, RevocationOutcome& outcome) const;
    bool fromOcsp(const std::string& url, X509* cert, X509* issuer, RevocationOutcome& outcome) const;
    bool fromCrl(const std::string& url, X509* cert, X509* issuer, RevocationOutcome& outcome) const;

    std::time_t at_;
    std::time_t now_;
    bool online_;
    HttpClient http_;
    CrlCache& cache_;
    std::vector<SuppliedOcsp> suppliedOcsp_;
    std::vector<std::shared_ptr<const CrlData>> suppliedCrls_;
};

}  // namespace zv::pki::chain
