#pragma once

#include <memory>
#include <string_view>

#include "zvlib/Export.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace zv::pki {

class Certificate;

// How a key may be unlocked.
struct KeyAccess {
    std::u16string_view pin;   // empty: no PIN given
    bool allowPrompt = false;  // the process-wide PIN prompt may be asked
};

// An opened private key: the signing object the CAdES layer uses.
class ZV_EXPORT PrivateKey {
public:
    PrivateKey() = default;
    // Takes ownership of the key.
    explicit PrivateKey(EVP_PKEY* key) : key_(key) {}

    // Opens the private key of a certificate through its key link.
    //   plain key file: opened; a given PIN is not needed and ignored
    //   PIN-protected (PKCS#8 encrypted) key file: the PIN, converted to
    //     Windows-1251 (the copy is wiped after use), decrypts it; with no PIN,
    //     the process-wide prompt is asked when access.allowPrompt is set and
    //     one is installed, else it fails (PinRequired)
    //   key on a token ("pkcs11:" link, see TokenUri): the token is found
    //     and logged in to with the PIN given or prompted as above (a wrong
    //     PIN is tried once); the key signs on the token
    // The key must be the certificate's (KeyMismatch otherwise). The GOST
    // engine is loaded first. Throws KeyError (see KeyFailure) or PkiError.
    static PrivateKey openFor(const Certificate& certificate, const KeyAccess& access);

    EVP_PKEY* get() const { return key_.get(); }
    explicit operator bool() const { return key_ != nullptr; }

    // Whether this is the private key of the certificate's public key.
    bool matches(const Certificate& certificate) const;

private:
    struct Free {
        void operator()(EVP_PKEY* key) const;
    };
    std::unique_ptr<EVP_PKEY, Free> key_;
};

}  // namespace zv::pki
