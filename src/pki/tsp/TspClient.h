#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pki/chain/NetworkTimeout.h"
#include "zvlib/Export.h"

namespace zv::pki::tsp {

// One time-stamp service and how to reach it.
struct TspService {
    std::string url;
    bool useAuthentication = false;  // HTTP basic authentication
    std::string user;
    std::string password;
    // NetworkTimeout unless the caller knows better.
    std::chrono::milliseconds connectTimeout = networkTimeout();
    std::chrono::milliseconds totalTimeout = connectTimeout;
};

// What a time-stamp authority's certificate must chain to.
struct TspTrust {
    std::vector<std::vector<std::uint8_t>> roots;          // DER, trusted
    std::vector<std::vector<std::uint8_t>> intermediates;  // DER, untrusted helpers
};

// Asks the service for an RFC 3161 token over `data`, hashed with the digest
// `digestNid` (one of the GOST digests). The token (a CMS ContentInfo, DER) is
// returned only after the response's status, nonce, imprint and signature
// were checked. Failures throw TspError.
ZV_EXPORT std::vector<std::uint8_t> requestTimeStamp(const TspService& service, int digestNid,
                                                     std::span<const std::uint8_t> data, const TspTrust& trust);

}  // namespace zv::pki::tsp
