#pragma once

#include <string>

#include "pki/certificates/Certificate.h"
#include "pki/openssl/OpenSslPtr.h"

namespace zv::pki {

// The simple display name of the certificate's subject or issuer (see
// Certificate::simpleDisplayName).
std::u16string simpleDisplayName(const X509* x509, NameOf which);

}  // namespace zv::pki
