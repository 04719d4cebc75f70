#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pki/chain/NetworkTimeout.h"

namespace zv::pki {

// Which certificates of a chain get their revocation status checked.
enum class RevocationScope {
    None,              // no revocation checking
    EndCertificate,    // the first element only
    ChainExcludeRoot,  // every element except a self-signed top
};

// How one chain is built and judged.
struct ChainOptions {
    // The time the chain is judged at; empty means now. Revocations that took
    // effect after this time do not count.
    std::optional<std::chrono::system_clock::time_point> checkTime;

    RevocationScope revocation = RevocationScope::None;
    // May OCSP responders and CRL distribution points be asked over the network.
    bool onlineRevocation = true;
    // NetworkTimeout unless the caller knows better.
    std::chrono::milliseconds connectTimeout = networkTimeout();
    // For one request, from start to the last byte of the answer.
    std::chrono::milliseconds totalTimeout = connectTimeout;
    // Larger answers are refused.
    std::size_t maxResponseSize = std::size_t{4} << 20;

    // Revocation data at hand (DER OCSPResponse; DER or PEM CRLs). They are
    // tried before the network, e.g. the values an archived signature carries.
    std::vector<std::vector<std::uint8_t>> ocspResponses;
    std::vector<std::vector<std::uint8_t>> crls;
};

}  // namespace zv::pki
