#include "pki/certificates/ZvCertificate.h"

#include <climits>
#include <memory>

#include "pki/PkiError.h"
#include "pki/openssl/LoadGost.h"

namespace zv::pki {

X509Ptr parseDer(std::span<const std::uint8_t> der) {
    // OpenSSL decodes the public key while it parses the certificate; a GOST
    // key parsed before the engine is loaded stays undecoded for good, and
    // the certificate would never match its private key. Without the engine
    // only GOST keys are affected, and opening a key reports the cause.
    try {
        loadGost();
    } catch (const PkiError&) {}
    if (der.empty() || der.size() > static_cast<std::size_t>(LONG_MAX)) return nullptr;
    const unsigned char* p = der.data();
    X509Ptr x509(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    // Trailing bytes mean the file is something else that starts like a certificate.
    if (!x509 || p != der.data() + der.size()) return nullptr;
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
