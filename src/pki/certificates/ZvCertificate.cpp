#include "pki/certificates/ZvCertificate.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

#include "pki/PkiError.h"
#include "pki/openssl/LoadGost.h"

namespace zv::pki {

namespace {

// Certificates parsed lately, shared: a batch decodes its signer's
// certificate for each document. Made at the first keeping, once OpenSSL
// has parsed a certificate, so that it ends before OpenSSL's own clean-up
// at exit (their keys need the engine still there).
struct ParsedLately {
    static constexpr std::size_t kMost = 16;
    std::mutex mutex;
    std::vector<std::pair<std::vector<std::uint8_t>, X509Ptr>> entries;
};

ParsedLately& parsedLately() {
    static ParsedLately parsed;
    return parsed;
}

X509Ptr shared(X509* x509) {
    if (X509_up_ref(x509) != 1) return nullptr;
    return X509Ptr(x509);
}

}  // namespace

X509Ptr parseDer(std::span<const std::uint8_t> der) {
    // OpenSSL decodes the public key while it parses the certificate; a GOST
    // key parsed before the engine is loaded stays undecoded for good, and
    // the certificate would never match its private key. Without the engine
    // only GOST keys are affected, and opening a key reports the cause. Only
    // what was parsed with the engine there is kept.
    bool engine = true;
    try {
        loadGost();
    } catch (const PkiError&) {
        engine = false;
    }
    if (der.empty() || der.size() > static_cast<std::size_t>(LONG_MAX)) return nullptr;
    const auto sameBytes = [der](const auto& entry) { return std::ranges::equal(entry.first, der); };
    if (engine) {
        ParsedLately& parsed = parsedLately();
        const std::lock_guard lock(parsed.mutex);
        const auto found = std::find_if(parsed.entries.begin(), parsed.entries.end(), sameBytes);
        if (found != parsed.entries.end()) {
            if (X509Ptr kept = shared(found->second.get())) return kept;
        }
    }
    const unsigned char* p = der.data();
    X509Ptr x509(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    // Trailing bytes mean the file is something else that starts like a certificate.
    if (!x509 || p != der.data() + der.size()) return nullptr;
    if (engine) {
        if (X509Ptr kept = shared(x509.get())) {
            ParsedLately& parsed = parsedLately();
            const std::lock_guard lock(parsed.mutex);
            if (parsed.entries.size() >= ParsedLately::kMost) parsed.entries.erase(parsed.entries.begin());
            parsed.entries.emplace_back(std::vector<std::uint8_t>(der.begin(), der.end()), std::move(kept));
        }
    }
    return x509;
}

Certificate makeCertificate(X509Ptr x509, std::vector<std::uint8_t> der, std::optional<std::string> keyLink,
                            CertStore store) {
    auto handle = std::make_unique<ZvCertificate>();
    handle->x509 = std::move(x509);
    handle->der = std::move(der);
    handle->keyLink = std::move(keyLink);
    handle->store = std::move(store);
    return Certificate::adopt(handle.release());
}

X509* x509Of(const Certificate& certificate) { return certificate.handle()->x509.get(); }

}  // namespace zv::pki
