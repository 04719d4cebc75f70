/*
 * Opens the private key a certificate links to and checks it against that certificate. Token links
 * go to the token layer. File links are loaded with KeyFile and unlocked by the given PIN or, when
 * allowed, by the installed prompt; only these file keys pass the mismatch check here.
 */
#include "pki/keys/PrivateKey.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <optional>
#include <string>

#include "pki/certificates/Certificate.h"
#include "pki/certificates/ZvCertificate.h"
#include "pki/keys/Cleanse.h"
#include "pki/keys/KeyError.h"
#include "pki/keys/KeyFile.h"
#include "pki/keys/KeyLink.h"
#include "pki/keys/PinPrompt.h"
#include "pki/openssl/LoadGost.h"
#include "pki/tokens/TokenKey.h"
#include "pki/tokens/TokenUri.h"

namespace zv::pki {

void PrivateKey::Free::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

PrivateKey PrivateKey::openFor(const Certificate& certificate, const KeyAccess& access) {
    loadGost();
    const std::optional<std::string>& link = certificate.keyLink();
    if (!link) throw KeyError(KeyFailure::NoKeyLink, "the certificate has no link to a private key");
    if (TokenUri::isTokenLink(*link)) return openTokenKey(certificate, *link, access);
    const KeyFile file = KeyFile::load(KeyLink::toPath(*link));

    PrivateKey key;
    // A given PIN is passed even to a plain key, which ignores it. The prompt is reached only for
    // an encrypted key with an empty PIN.
    if (!file.encrypted() || !access.pin.empty()) {
        key = file.open(access.pin);
    } else {
        const PinPrompt prompt = access.allowPrompt ? pinPrompt() : PinPrompt();
        if (!prompt)
            throw KeyError(KeyFailure::PinRequired, "the private key is protected by a PIN and no PIN was given");
        std::optional<std::u16string> pin =
            prompt(PinPromptRequest{certificate.simpleDisplayName(NameOf::Subject), promptParentWindow()});
        if (!pin) throw KeyError(KeyFailure::PromptRefused, "the PIN entry was cancelled");
        // Wipes the typed PIN when the block ends, also when open throws for a wrong PIN.
        const WipeOnExit wipe(*pin);
        key = file.open(*pin);
    }
    if (!key.matches(certificate))
        throw KeyError(KeyFailure::KeyMismatch, "the private key does not belong to the certificate");
    return key;
}

bool PrivateKey::matches(const Certificate& certificate) const {
    if (!key_ || !certificate) return false;
    const bool same = X509_check_private_key(x509Of(certificate), key_.get()) == 1;
    // A failed check leaves entries in OpenSSL's error queue; clearing them keeps them out of a
    // later error text on this thread.
    ERR_clear_error();
    return same;
}

}  // namespace zv::pki
