#pragma once

#include <string_view>

#include "pki/keys/PrivateKey.h"

namespace zv::pki {

class Certificate;

// Opens the key a "pkcs11:" link names (PrivateKey::openFor does for such
// links): finds the token, logs in with the PIN of `access` or of the PIN
// prompt (a wrong PIN is tried once), finds the key by its id and gives the
// certificate's public key bound to it. The key stays open and logged in for
// the process: the same link and certificate later get it again without a
// new login while the token stays in. Throws KeyError.
PrivateKey openTokenKey(const Certificate& certificate, std::string_view link, const KeyAccess& access);

}  // namespace zv::pki
