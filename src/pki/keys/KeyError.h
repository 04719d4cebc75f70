#pragma once

#include <cstdint>
#include <string>

#include "pki/PkiError.h"
#include "zvlib/Export.h"

namespace zv::pki {

// Why a private key could not be opened. Each reason has its own code
// (see keyFailureCode) so callers and users can tell them apart.
enum class KeyFailure {
    NoKeyLink,          // the certificate has no key link
    BadKeyLink,         // the link is not "file:" + absolute path
    KeyFileMissing,     // the linked file does not exist
    KeyFileUnreadable,  // the linked file exists but cannot be read
    BadKeyFile,         // not a PEM PKCS#8 key, or a key OpenSSL cannot load
    PinRequired,        // PIN-protected key, no PIN and no prompt allowed
    PromptRefused,      // the PIN prompt was cancelled
    WrongPin,           // the PIN does not decrypt the key
    KeyMismatch,        // the key is not the certificate's key
    // Keys on tokens (pkcs11: links)
    TokenModuleMissing,    // no PKCS #11 module could be loaded
    TokenAbsent,           // the token the link names is not inserted
    TokenRemoved,          // the token was pulled out while in use
    TokenKeyMissing,       // the token holds no key with the link's id
    PinLocked,             // the token's PIN is locked (no tries left)
    MechanismUnsupported,  // the token cannot sign with the key's algorithm
    TokenFailure,          // any other refusal of the token or its module
};

// CRYPT_E_NO_KEY_PROPERTY, NTE_BAD_KEYSET_PARAM, NTE_BAD_KEYSET, E_ACCESSDENIED,
// NTE_KEYSET_ENTRY_BAD, NTE_SILENT_CONTEXT, HRESULT of ERROR_CANCELLED,
// SCARD_W_WRONG_CHV, NTE_BAD_PUBLIC_KEY, NTE_PROV_DLL_NOT_FOUND,
// SCARD_E_NO_SMARTCARD, SCARD_W_REMOVED_CARD, SCARD_E_NO_KEY_CONTAINER,
// SCARD_W_CHV_BLOCKED, NTE_BAD_ALGID, SCARD_F_INTERNAL_ERROR, in the order of
// KeyFailure.
ZV_EXPORT std::uint32_t keyFailureCode(KeyFailure failure);

class ZV_EXPORT KeyError : public PkiError {
public:
    KeyError(KeyFailure failure, const std::string& what)
        : PkiError(keyFailureCode(failure), what), failure_(failure) {}
    KeyFailure failure() const { return failure_; }

private:
    KeyFailure failure_;
};

}  // namespace zv::pki
