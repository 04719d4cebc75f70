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

}  // namespace zv::core
