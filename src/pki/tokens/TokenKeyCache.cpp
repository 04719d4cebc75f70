/*
 * Keeps the one token key opened last, together with its signer, behind a mutex. cachedTokenKey
 * gives a new reference only when the link and certificate bytes match and the session is still
 * logged in; otherwise it drops the entry. keepTokenKey replaces the entry, and dropTokenKeys
 * empties it so its session can close before the modules are finalised.
 */
#include "pki/tokens/TokenKeyCache.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "pki/tokens/Pkcs11Module.h"
#include "pki/tokens/TokenSigner.h"

namespace zv::pki {
namespace {

struct Kept {
    std::mutex mutex;
    std::string link;
    std::vector<std::uint8_t> certificate;
    EvpPkeyPtr key;
    std::shared_ptr<TokenSigner> signer;

    void clear() {
        key.reset();
        signer.reset();  // the last reference closes the session
        link.clear();
        certificate.clear();
    }
};

// Emptied by dropTokenKeys before the modules go; never destroyed, so no
// session is closed after its module was finalised at exit.
Kept& kept() {
    static Kept* const instance = std::make_unique<Kept>().release();
    return *instance;
}

enum class SessionState { LoggedIn, LoggedOut, Removed };

// Holds the signer's mutex so the query does not interleave with signing calls on the same
// session. Codes that tokenError maps to TokenRemoved give Removed; any other error counts as
// logged out.
SessionState stateOf(TokenSigner& signer) {
    const std::lock_guard lock(signer.mutex);
    CK_SESSION_INFO info{};
    const CK_RV rv = signer.module->operator->()->C_GetSessionInfo(signer.session, &info);
    if (rv == CKR_OK)
        return info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS ? SessionState::LoggedIn
                                                                                          : SessionState::LoggedOut;
    return tokenError(rv, signer.tokenName, "").failure() == KeyFailure::TokenRemoved ? SessionState::Removed
                                                                                      : SessionState::LoggedOut;
}

}  // namespace

EvpPkeyPtr cachedTokenKey(std::string_view link, std::span<const std::uint8_t> certificate, bool& removed) {
    removed = false;
    Kept& k = kept();
    const std::lock_guard lock(k.mutex);
    // For example, the same link with other certificate bytes is a miss, and the kept entry is
    // left untouched.
    if (!k.key || k.link != link || !std::ranges::equal(k.certificate, certificate)) return EvpPkeyPtr();
    if (const SessionState state = stateOf(*k.signer); state != SessionState::LoggedIn) {
        removed = state == SessionState::Removed;
        k.clear();
        return EvpPkeyPtr();
    }
    // The up-ref lets the cache and the caller each own a reference. If it fails, the result is a
    // miss and the entry stays.
    if (EVP_PKEY_up_ref(k.key.get()) != 1) return EvpPkeyPtr();
    return EvpPkeyPtr(k.key.get());
}

void keepTokenKey(std::string_view link, std::span<const std::uint8_t> certificate, EVP_PKEY* key,
                  std::shared_ptr<TokenSigner> signer) {
    // Takes its own reference first; when that fails, or the key or signer is null, the old entry
    // stays unchanged.
    if (key == nullptr || !signer || EVP_PKEY_up_ref(key) != 1) return;
    EvpPkeyPtr owned(key);
    Kept& k = kept();
    const std::lock_guard lock(k.mutex);
    k.clear();
    k.link = link;
    k.certificate.assign(certificate.begin(), certificate.end());
    k.key = std::move(owned);
    k.signer = std::move(signer);
}

void dropTokenKeys() {
    Kept& k = kept();
    const std::lock_guard lock(k.mutex);
    k.clear();
}

}  // namespace zv::pki
