#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zvlib/Export.h"

typedef struct x509_st X509;

namespace zv::pki {

// A counted reference to an OpenSSL certificate. Copies share the
// certificate; the last one frees it.
class ZV_EXPORT X509Ref {
public:
    X509Ref() = default;
    ~X509Ref();
    X509Ref(const X509Ref& other);
    X509Ref(X509Ref&& other) noexcept;
    X509Ref& operator=(X509Ref other) noexcept;

    // Decodes one DER certificate; throws OpenSslError when it is not one.
    static X509Ref fromDer(std::span<const std::uint8_t> der);
    // Takes a reference of its own to `cert` (may be null).
    static X509Ref share(X509* cert);
    // Takes over the caller's reference to `cert` (may be null).
    static X509Ref adopt(X509* cert) noexcept;

    X509* get() const noexcept { return cert_; }
    explicit operator bool() const noexcept { return cert_ != nullptr; }

    // The DER encoding; empty for a null reference.
    std::vector<std::uint8_t> der() const;

    // Same encoding (both null counts as equal).
    friend ZV_EXPORT bool operator==(const X509Ref& a, const X509Ref& b);

private:
    explicit X509Ref(X509* cert) noexcept : cert_(cert) {}
    X509* cert_ = nullptr;
};

}  // namespace zv::pki
