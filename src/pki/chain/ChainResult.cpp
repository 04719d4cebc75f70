#include "pki/chain/ChainResult.h"

#include <algorithm>

namespace zv::pki {
namespace {

std::vector<std::vector<std::uint8_t>> collect(const std::vector<ChainElement>& elements, RevocationSource source) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const ChainElement& element : elements) {
        if (element.revocationSource != source) continue;
        if (std::find(out.begin(), out.end(), element.revocationData) == out.end()) {
            out.push_back(element.revocationData);
        }
    }
    return out;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> ChainResult::ocspResponses() const {
    return collect(elements, RevocationSource::Ocsp);
}

std::vector<std::vector<std::uint8_t>> ChainResult::crls() const { return collect(elements, RevocationSource::Crl); }

}  // namespace zv::pki
