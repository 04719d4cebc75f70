#pragma once

// Owners for the OpenSSL objects of the CAdES layer (internal header).

#include <cstdint>
#include <span>
#include <vector>

#include "pki/openssl/OpenSslPtr.h"

namespace zv::pki::cades {

// DER of a CMS message; throws CadesError.
std::vector<std::uint8_t> encodeCms(CMS_ContentInfo* cms);
// Parses a DER CMS message; throws CadesError(CRYPT_E_ASN1_BADTAG).
CmsPtr decodeCms(std::span<const std::uint8_t> der);

}  // namespace zv::pki::cades
