/*
 * Wraps an X509 pointer in OpenSSL's own reference count: a copy raises it with X509_up_ref, a
 * move takes the pointer and leaves null behind, and the destructor drops one reference with
 * X509_free. Assignment takes its argument by value and swaps, so the old certificate is released
 * when the parameter goes away.
 */
#include "pki/chain/X509Ref.h"

#include <openssl/x509.h>

#include <climits>
#include <utility>

#include "pki/openssl/GostEngine.h"
#include "pki/openssl/OpenSslError.h"

namespace zv::pki {

X509Ref::~X509Ref() { X509_free(cert_); }

X509Ref::X509Ref(const X509Ref& other) : cert_(other.cert_) {
    if (cert_ != nullptr) X509_up_ref(cert_);
}

X509Ref::X509Ref(X509Ref&& other) noexcept : cert_(std::exchange(other.cert_, nullptr)) {}

// Copy-and-swap also works for self-assignment, because the parameter holds its own reference.
X509Ref& X509Ref::operator=(X509Ref other) noexcept {
    std::swap(cert_, other.cert_);
    return *this;
}

X509Ref X509Ref::fromDer(std::span<const std::uint8_t> der) {
    // GOST public keys decode only once the engine is there.
    gostEngine();
    // An empty buffer, or one too long for d2i's long length, is rejected before any decoding.
    if (der.empty() || der.size() > static_cast<std::size_t>(LONG_MAX)) throw OpenSslError("not a certificate");
    const unsigned char* p = der.data();
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (cert == nullptr) throw OpenSslError("not a certificate");
    return X509Ref(cert);
}

// share adds a reference for the new owner; adopt takes over the caller's reference without adding
// one.
X509Ref X509Ref::share(X509* cert) {
    if (cert != nullptr) X509_up_ref(cert);
    return X509Ref(cert);
}

X509Ref X509Ref::adopt(X509* cert) noexcept { return X509Ref(cert); }

std::vector<std::uint8_t> X509Ref::der() const {
    if (cert_ == nullptr) return {};
    // The first call only measures the length; the second writes into the buffer and must produce
    // exactly that many bytes.
    const int length = i2d_X509(cert_, nullptr);
    checkOpenSsl(length > 0, "cannot encode the certificate");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
    unsigned char* p = out.data();
    checkOpenSsl(i2d_X509(cert_, &p) == length, "cannot encode the certificate");
    return out;
}

bool operator==(const X509Ref& a, const X509Ref& b) {
    // The same pointer, including two nulls, is equal at once; a single null never is.
    if (a.cert_ == b.cert_) return true;
    if (a.cert_ == nullptr || b.cert_ == nullptr) return false;
    return X509_cmp(a.cert_, b.cert_) == 0;
}

}  // namespace zv::pki
