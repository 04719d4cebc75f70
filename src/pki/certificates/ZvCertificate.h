#pragma once

// The certificate handle behind Certificate. Internal: pulls in OpenSSL.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/openssl/OpenSslPtr.h"

struct ZvCertificate {
    std::atomic<std::uint32_t> refs{1};
    zv::pki::X509Ptr x509;
    std::vector<std::uint8_t> der;
    std::optional<std::string> keyLink;
    zv::pki::CertStore store;  // null outside a store
};

namespace zv::pki {

// One DER certificate, the whole of the bytes; null otherwise.
X509Ptr parseDer(std::span<const std::uint8_t> der);

// A new handle (one reference, owned by the result).
Certificate makeCertificate(X509Ptr x509, std::vector<std::uint8_t> der, std::optional<std::string> keyLink,
                            CertStore store);

// The certificate's X.509 object, owned by the certificate.
X509* x509Of(const Certificate& certificate);

}  // namespace zv::pki
