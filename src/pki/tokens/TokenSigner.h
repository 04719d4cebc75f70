#pragma once

// A key on a token behind an EVP_PKEY: the certificate's public key whose
// signing goes to the token. The CAdES code uses it as any other key.

#include <p11-kit/pkcs11.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pki/keys/KeyError.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace zv::pki {

class Pkcs11Module;

struct TokenSigner {
    std::shared_ptr<Pkcs11Module> module;
    CK_SESSION_HANDLE session = 0;  // owned, logged in
    CK_OBJECT_HANDLE key = 0;
    // The digest is made here and only it goes to the token (raw GOST
    // R 34.10); when the token offers only the mechanism that hashes on the
    // token, the signed bytes go to it through C_SignUpdate.
    CK_MECHANISM_TYPE mechanism = 0;
    bool hashesOnToken = false;
    std::size_t signatureSize = 64;
    std::string tokenName;  // for messages
    std::mutex mutex;       // one operation at a time on the session

    TokenSigner() = default;
    TokenSigner(const TokenSigner&) = delete;
    TokenSigner& operator=(const TokenSigner&) = delete;
    ~TokenSigner();
};

// Makes `key` (a GOST public key of its own) sign through `signer`. Throws
// KeyError(TokenFailure) when OpenSSL refuses the binding.
void bindTokenSigner(EVP_PKEY* key, std::shared_ptr<TokenSigner> signer);

// Why the last token signature on this thread failed, once; OpenSSL only
// learns that it did. The CAdES encoder turns it into the KeyError.
std::optional<KeyError> takeTokenSignFailure();

// The KeyError for a token's answer `rv` to `what`.
KeyError tokenError(CK_RV rv, const std::string& tokenName, const std::string& what);

}  // namespace zv::pki
