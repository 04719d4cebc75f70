/*
 * Holds one decoded plain key together with the PKCS#8 bytes it came from, under one mutex. A
 * lookup hits only when the bytes are equal, and keeping a key replaces the last one.
 */
#include "pki/keys/PlainKeyCache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "pki/keys/Cleanse.h"

namespace zv::pki {
namespace {

struct Kept {
    std::mutex mutex;
    std::vector<std::uint8_t> der;
    EvpPkeyPtr key;

    ~Kept() { cleanse(der); }
};

Kept& kept() {
    static Kept instance;
    return instance;
}

}  // namespace

EvpPkeyPtr cachedPlainKey(std::span<const std::uint8_t> der) {
    Kept& k = kept();
    const std::lock_guard lock(k.mutex);
    if (!k.key || !std::ranges::equal(k.der, der)) return EvpPkeyPtr();
    // The returned owner needs a reference of its own, so the cached key stays alive for the next
    // hit.
    if (EVP_PKEY_up_ref(k.key.get()) != 1) return EvpPkeyPtr();
    return EvpPkeyPtr(k.key.get());
}

void keepPlainKey(std::span<const std::uint8_t> der, EVP_PKEY* key) {
    if (key == nullptr || EVP_PKEY_up_ref(key) != 1) return;
    EvpPkeyPtr owned(key);
    Kept& k = kept();
    const std::lock_guard lock(k.mutex);
    cleanse(k.der);
    k.der.assign(der.begin(), der.end());
    k.key = std::move(owned);
}

}  // namespace zv::pki
