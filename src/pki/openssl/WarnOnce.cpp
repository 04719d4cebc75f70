/*
 * Keeps every key already warned about in a locked set; the lock also stops two warnings from
 * interleaving on stderr.
 */
#include "pki/openssl/WarnOnce.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace zv::pki {

void warnOnce(const std::string& key, const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    const std::lock_guard lock(mutex);
    if (!seen.insert(key).second) return;
    std::fprintf(stderr, "zvpki: %s\n", text.c_str());
}

}  // namespace zv::pki
