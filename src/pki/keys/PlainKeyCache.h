#pragma once

#include <cstdint>
#include <span>

#include "pki/openssl/OpenSslPtr.h"

namespace zv::pki {

// The last plain (not PIN-protected) key opened, by its PKCS#8 bytes:
// decoding a key costs more than a signature, and a batch signs every
// document with the same key. PIN-protected keys are never kept, so every
// use of them asks for the PIN. Safe to call from any thread.
EvpPkeyPtr cachedPlainKey(std::span<const std::uint8_t> der);
void keepPlainKey(std::span<const std::uint8_t> der, EVP_PKEY* key);

}  // namespace zv::pki
