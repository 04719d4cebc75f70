#include "pki/chain/CrlCache.h"

#include "pki/chain/Asn1Time.h"

namespace zv::pki::chain {

std::shared_ptr<const CrlData> CrlCache::find(const std::string& url, std::time_t now) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(url);
    if (it == entries_.end()) return nullptr;
    const auto nextUpdate = asn1ToTime(X509_CRL_get0_nextUpdate(it->second->crl.get()));
    // Without a next update nobody knows how long the CRL stays current.
    if (!nextUpdate || *nextUpdate <= now) return nullptr;
    return it->second;
}

void CrlCache::remember(const std::string& url, std::shared_ptr<const CrlData> crl) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kMaxEntries && entries_.count(url) == 0) entries_.clear();
    entries_[url] = std::move(crl);
}

}  // namespace zv::pki::chain
