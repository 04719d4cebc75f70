#pragma once

// The certificates a user can sign with from the tokens present, for the
// choices of the GUI, and their linking into "My" (as 'zvpdfstore import
// --token' does).

#include <string>
#include <vector>

#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "zvlib/Export.h"

namespace zv::pki {

struct TokenSigningCertificate {
    Certificate certificate;
    std::string tokenLabel;
    std::string tokenSerial;
    std::string id;  // CKA_ID (bytes)
};

// The GOST certificates of the present tokens with a key beside them, token
// by token. No module configured, none loading or no token inserted: none,
// and no error.
ZV_EXPORT std::vector<TokenSigningCertificate> tokenSigningCertificates();

// Puts the certificate into `my` with the pkcs11: link of its key on the
// token; returns the store's certificate. Throws PkiError (KeyError when the
// token is gone).
ZV_EXPORT Certificate linkTokenCertificate(CertStore& my, const TokenSigningCertificate& chosen);

}  // namespace zv::pki
