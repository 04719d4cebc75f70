#pragma once

// Signer 0 of a CMS message, as every CAdES operation here works on it.

#include <openssl/cms.h>

namespace zv::pki::cades {

// Throws CadesError(CRYPT_E_NO_SIGNER) when the message has no signer.
CMS_SignerInfo* signer0(CMS_ContentInfo* cms);
// The NID of the signer's digest algorithm; throws CadesError(NTE_BAD_ALGID)
// when OpenSSL has no such digest.
int signerDigestNid(CMS_SignerInfo* si);

}  // namespace zv::pki::cades
