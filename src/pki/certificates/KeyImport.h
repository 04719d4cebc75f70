#pragma once

#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/keys/KeyFile.h"
#include "zvlib/Export.h"

namespace zv::pki {

// Puts `certificate` into `store` with a link to a copy of `key`, saved as
// "<thumbprint>.key.pem" in the user's key folder (replacing an older copy);
// the copy is removed again when the store refuses the certificate. Throws
// what saving or adding throws.
ZV_EXPORT void addWithKeyCopy(CertStore& store, const Certificate& certificate, const KeyFile& key);

}  // namespace zv::pki
