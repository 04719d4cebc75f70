#pragma once

#include <cstdint>
#include <vector>

namespace zv::core {

using DerList = std::vector<std::vector<std::uint8_t>>;

// The certificates of the leaf's path (leaf first) as the trust stores give
// it now. Building a path checks every signature on it, and a batch asks for
// the same signer's path for every document: the last answer is reused for
// up to a minute while the leaf and both stores hold exactly the same
// certificates (the stores are read each time). Throws as the chain engine.
DerList chainCertificates(const std::vector<std::uint8_t>& leaf);

// The error status (TrustStatus bits) of the leaf's path judged now, with
// online revocation of every certificate but the root. A signer is judged
// before each signing of a batch: the last answer is reused as above, so the
// revocation services are asked at most once a minute per signer. Throws as
// the chain engine.
std::uint32_t signerPathStatus(const std::vector<std::uint8_t>& leaf);

}  // namespace zv::core
