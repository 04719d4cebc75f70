#pragma once

#include <cstdint>

namespace zv::pki::chain {

// The TrustStatus bits for one OpenSSL verification error (X509_V_ERR_*).
// X509_V_OK gives 0; an error without a closer match gives
// TrustIsPartialChain, so that no failure ever reads as a good chain.
std::uint32_t trustStatusOfVerifyError(int error);

}  // namespace zv::pki::chain
