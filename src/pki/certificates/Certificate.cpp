/*
 * Implements the reference-counted certificate wrapper. Each Certificate owns one reference to a
 * ZvCertificate, and copying, moving, adopt, share and release only add, drop or hand over that
 * reference through duplicateCertificate and freeCertificate. The accessors read the handle's
 * X.509 object, DER bytes, key link and store reference, so they need a non-null handle. decode
 * builds a certificate with no store and no key link.
 */
#include "pki/certificates/Certificate.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <ctime>
#include <memory>
#include <utility>

#include "pki/PkiError.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/DisplayName.h"
#include "pki/certificates/ZvCertificate.h"
#include "zvlib/Hex.h"
#include "zvlib/WinError.h"

namespace zv::pki {
namespace {

// The broken-down time from ASN1_TIME_to_tm is in UTC, so timegm rather than mktime turns it into
// seconds.
Zarvena::CDateTime toDateTime(const ASN1_TIME* time) {
    std::tm tm{};
    // An unreadable time reads as the epoch: such a certificate looks expired
    // rather than valid.
    if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1) return Zarvena::CDateTime::fromUnix(0);
    return Zarvena::CDateTime::fromUnix(static_cast<std::int64_t>(::timegm(&tm)));
}

}  // namespace

Certificate::~Certificate() { freeCertificate(handle_); }

Certificate::Certificate(const Certificate& other) : handle_(duplicateCertificate(other.handle_)) {}

Certificate& Certificate::operator=(const Certificate& other) {
    if (this != &other) {
        // The new reference is taken before the old one is released, so releasing can never free
        // the handle being copied, even when both objects hold the same one.
        ZvCertificate* copy = duplicateCertificate(other.handle_);
        freeCertificate(handle_);
        handle_ = copy;
    }
    return *this;
}

Certificate::Certificate(Certificate&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Certificate& Certificate::operator=(Certificate&& other) noexcept {
    if (this != &other) {
        freeCertificate(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Certificate Certificate::decode(std::span<const std::uint8_t> der) {
    X509Ptr x509 = parseDer(der);
    if (!x509) {
        // Clears the OpenSSL error queue so the failed parse leaves no stale errors behind for
        // later OpenSSL calls on this thread.
        ERR_clear_error();
        throw PkiError(Zarvena::win::CRYPT_E_ASN1_BADTAG, "the data is not a DER certificate");
    }
    // The bytes are copied into the certificate, so it does not depend on the caller's buffer.
    return makeCertificate(std::move(x509), std::vector<std::uint8_t>(der.begin(), der.end()), std::nullopt,
                           CertStore());
}

Certificate Certificate::adopt(ZvCertificate* handle) { return Certificate(handle); }

Certificate Certificate::share(ZvCertificate* handle) { return Certificate(duplicateCertificate(handle)); }

ZvCertificate* Certificate::release() { return std::exchange(handle_, nullptr); }

const std::vector<std::uint8_t>& Certificate::encoding() const { return handle_->der; }

std::string Certificate::thumbprint() const {
    // EVP_MAX_MD_SIZE fits any digest; size receives the 20 bytes SHA-1 writes, and only those go
    // to hex.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(handle_->der.data(), handle_->der.size(), digest, &size, EVP_sha1(), nullptr) != 1)
        throw PkiError(Zarvena::win::NTE_FAIL, "SHA-1 is not available");
    return zv::toHex({digest, size});
}

std::string Certificate::publicKeyAlgorithmOid() const {
    ASN1_OBJECT* algorithm = nullptr;
    if (X509_PUBKEY_get0_param(&algorithm, nullptr, nullptr, nullptr, X509_get_X509_PUBKEY(handle_->x509.get())) != 1 ||
        algorithm == nullptr)
        return {};
    // A first call with no buffer returns the text length. The buffer gets one more byte for the
    // terminator OBJ_obj2txt writes, and resize then drops it. Flag 1 asks for dotted numbers even
    // for OIDs OpenSSL knows by name.
    const int size = OBJ_obj2txt(nullptr, 0, algorithm, 1);
    if (size <= 0) return {};
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    OBJ_obj2txt(text.data(), size + 1, algorithm, 1);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

Zarvena::CDateTime Certificate::notBefore() const { return toDateTime(X509_get0_notBefore(handle_->x509.get())); }

Zarvena::CDateTime Certificate::notAfter() const { return toDateTime(X509_get0_notAfter(handle_->x509.get())); }

std::u16string Certificate::simpleDisplayName(NameOf which) const {
    return pki::simpleDisplayName(handle_->x509.get(), which);
}

const std::optional<std::string>& Certificate::keyLink() const { return handle_->keyLink; }

CertStore Certificate::store() const { return handle_->store; }

ZvCertificate* duplicateCertificate(ZvCertificate* handle) {
    // Relaxed ordering suffices for adding, because the caller already holds a reference, so the
    // object cannot be freed meanwhile.
    if (handle != nullptr) handle->refs.fetch_add(1, std::memory_order_relaxed);
    return handle;
}

void freeCertificate(ZvCertificate* handle) {
    if (handle == nullptr) return;
    // acq_rel makes every other holder's writes visible before the last holder deletes the object,
    // which the unique_ptr does at once.
    if (handle->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) std::unique_ptr<ZvCertificate> last(handle);
}

}  // namespace zv::pki
