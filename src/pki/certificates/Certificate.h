#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvlib/CDateTime.h"
#include "zvlib/Export.h"

// The certificate handle of the core interface (opaque outside this library).
struct ZvCertificate;

namespace zv::pki {

class CertStore;

enum class NameOf { Subject, Issuer };

// One reference to a certificate handle. A certificate holds its X.509 object,
// its DER encoding, its key link (when it came from a store folder that has
// one) and a reference to the store it came from, so it stays usable after
// the store handle is closed. Copying adds a reference; destruction releases.
class ZV_EXPORT Certificate {
public:
    Certificate() = default;
    ~Certificate();
    Certificate(const Certificate& other);
    Certificate& operator=(const Certificate& other);
    Certificate(Certificate&& other) noexcept;
    Certificate& operator=(Certificate&& other) noexcept;

    // A certificate outside any store. Throws PkiError(CRYPT_E_ASN1_BADTAG)
    // unless the bytes are exactly one DER certificate.
    static Certificate decode(std::span<const std::uint8_t> der);

    // Takes over the caller's reference / adds a reference of its own.
    static Certificate adopt(ZvCertificate* handle);
    static Certificate share(ZvCertificate* handle);
    // Hands this reference to the caller (for the core's out parameters),
    // who gives it back through freeCertificate.
    ZvCertificate* release();
    ZvCertificate* handle() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // The accessors below require a non-null certificate.
    const std::vector<std::uint8_t>& encoding() const;
    // SHA-1 of the encoding, upper-case hex: the certificate's file name in a store.
    std::string thumbprint() const;
    // Dotted text, e.g. "1.2.643.7.1.1.1.1".
    std::string publicKeyAlgorithmOid() const;
    Zarvena::CDateTime notBefore() const;
    Zarvena::CDateTime notAfter() const;
    // The simple display name: the first CN, else OU, else O, else e-mail
    // address of the name; else an e-mail address of the subject's (issuer's)
    // alternative name; else the value of the name's first attribute; else "".
    std::u16string simpleDisplayName(NameOf which) const;
    // The key link ("key provider information"): a "file:" URI of the private
    // key, when the certificate came from a store that has one for it.
    const std::optional<std::string>& keyLink() const;
    // The store the certificate came from; null for a decoded certificate.
    CertStore store() const;

private:
    explicit Certificate(ZvCertificate* handle) : handle_(handle) {}
    ZvCertificate* handle_ = nullptr;
};

// Reference counting of certificate handles for the core's boundary.
// duplicateCertificate adds a reference and returns the same handle;
// freeCertificate releases one (null is allowed). Thread-safe.
ZV_EXPORT ZvCertificate* duplicateCertificate(ZvCertificate* handle);
ZV_EXPORT void freeCertificate(ZvCertificate* handle);

}  // namespace zv::pki
