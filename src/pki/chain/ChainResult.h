#pragma once

#include <cstdint>
#include <vector>

#include "pki/chain/ChainElement.h"
#include "zvlib/Export.h"

namespace zv::pki {

// A built chain: its elements from the end certificate up, and the
// TrustStatus bits of the whole (the union of the elements' bits).
struct ZV_EXPORT ChainResult {
    std::vector<ChainElement> elements;
    std::uint32_t errorStatus = 0;

    // The distinct OCSP responses and CRLs that decided the elements'
    // revocation status, in element order: the revocation values of an
    // archival signature.
    std::vector<std::vector<std::uint8_t>> ocspResponses() const;
    std::vector<std::vector<std::uint8_t>> crls() const;
};

}  // namespace zv::pki
