#pragma once

// What the PKCS #11 modules of the environment hold, for the store tool:
// their tokens and the certificates on them, and the link of a token
// certificate's key.

#include <cstdint>
#include <string>
#include <vector>

#include "zvlib/Export.h"

namespace zv::pki {

struct TokenCertificate {
    std::string id;     // CKA_ID (bytes)
    std::string label;  // CKA_LABEL
    std::vector<std::uint8_t> der;
    bool keyVisible = false;  // a key object with the same id shows before login
};

struct TokenEntry {
    std::string module;  // its p11-kit name, or the path it was loaded from
    std::string label;
    std::string serial;
    std::string manufacturer;
    std::string model;
    bool loginRequired = false;
    bool pinCountLow = false;
    bool pinFinalTry = false;
    bool pinLocked = false;
    std::vector<TokenCertificate> certificates;
};

// The tokens present in the modules (ZVPDF_PKCS11_MODULE, else p11-kit's
// configuration). Throws KeyError(TokenModuleMissing) when no module loads.
ZV_EXPORT std::vector<TokenEntry> listTokens();

// The certificate with CKA_ID `id` on the token with the label or serial
// number `token`, and the pkcs11: link of its key. Throws KeyError:
// TokenAbsent, TokenKeyMissing (no such certificate).
struct LinkedTokenCertificate {
    std::vector<std::uint8_t> der;
    std::string keyLink;
};
ZV_EXPORT LinkedTokenCertificate tokenCertificate(const std::string& token, const std::string& id);

}  // namespace zv::pki
