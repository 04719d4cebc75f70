#pragma once

// The token key opened last, kept with its logged-in session for the rest of
// the process: a batch signs every document with one key, and each new login
// would ask for the PIN (and cost a try when it is wrong) again.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pki/openssl/OpenSslPtr.h"

namespace zv::pki {

struct TokenSigner;

// The kept key of this link and certificate, when its session is still
// logged in; a kept key whose token went away or logged out is dropped
// (null then; `removed` tells the first). Safe to call from any thread.
EvpPkeyPtr cachedTokenKey(std::string_view link, std::span<const std::uint8_t> certificate, bool& removed);
void keepTokenKey(std::string_view link, std::span<const std::uint8_t> certificate, EVP_PKEY* key,
                  std::shared_ptr<TokenSigner> signer);
// Closes the kept session (before the modules are finalised).
void dropTokenKeys();

}  // namespace zv::pki
