#pragma once

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pki/chain/SslHandles.h"

namespace zv::pki::chain {

// A decoded CRL with the DER bytes it came from.
struct CrlData {
    X509CrlPtr crl;
    std::vector<std::uint8_t> der;
};

// CRLs fetched by one engine, by URL. Only CRLs that verified are kept, and
// each is handed out only until its next update. Thread-safe.
class CrlCache {
public:
    std::shared_ptr<const CrlData> find(const std::string& url, std::time_t now) const;
    void remember(const std::string& url, std::shared_ptr<const CrlData> crl);

private:
    static constexpr std::size_t kMaxEntries = 64;

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const CrlData>> entries_;
};

}  // namespace zv::pki::chain
