#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pki/certificates/Certificate.h"
#include "zvlib/Export.h"

// The certificate store handle of the core interface (opaque outside this library).
struct ZvCertStore;

namespace zv::pki {

enum class StoreAccess {
    ExistingReadOnly,  // the store must exist; adding and removing are refused
    ReadWrite,         // the store folder is created when missing
};

// Close flags of closeCertificateStore, with the values callers pass.
inline constexpr std::uint32_t CloseStoreForce = 0x1;
inline constexpr std::uint32_t CloseStoreCheck = 0x2;

// One reference to a system store: a folder of DER certificates named
// <thumbprint>.cer, each with an optional key link <thumbprint>.key (one line,
// "file:" + absolute path of a PEM PKCS#8 key). The Root store also shows the
// machine's trusted roots (read-only). Copying adds a reference.
class ZV_EXPORT CertStore {
public:
    CertStore() = default;
    ~CertStore();
    CertStore(const CertStore& other);
    CertStore& operator=(const CertStore& other);
    CertStore(CertStore&& other) noexcept;
    CertStore& operator=(CertStore&& other) noexcept;

    // Opens the user's system store "My", "Root" or "CA" (any letter case).
    // Throws PkiError: ERROR_INVALID_NAME for another name; for
    // ExistingReadOnly when the folder is missing ERROR_FILE_NOT_FOUND, or
    // ERROR_PATH_NOT_FOUND when the store root is missing too; the errno
    // mapping for other file errors.
    static CertStore openSystem(std::string_view name, StoreAccess access);

    static CertStore adopt(ZvCertStore* handle);
    static CertStore share(ZvCertStore* handle);
    ZvCertStore* release();
    ZvCertStore* handle() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // The accessors below require a non-null store.
    const std::string& name() const;
    bool writable() const;

    // Every readable certificate, sorted by file name (that is, by
    // thumbprint): the user's folder first, then, for Root, the machine's
    // roots that the user's folder does not hold. A file that is not a
    // certificate is skipped with one warning on stderr per file and process.
    std::vector<Certificate> certificates() const;

    // The store's certificate whose encoding equals der byte for byte; null
    // when there is none.
    Certificate findExisting(std::span<const std::uint8_t> der) const;

    // Adds the certificate (kept when already present) and, when keyLink is
    // given, sets its key link; without one an existing link is kept. Returns
    // the store's certificate. Throws PkiError: E_ACCESSDENIED for a
    // read-only store, CRYPT_E_ASN1_BADTAG for bytes that are no certificate,
    // NTE_BAD_KEYSET_PARAM for a link that is not "file:" + absolute path.
    Certificate add(std::span<const std::uint8_t> der, const std::optional<std::string>& keyLink);

    // Removes the certificate with this thumbprint (hex, any case) and its key
    // link from the user's folder; false when the store does not hold it.
    // Throws PkiError: E_ACCESSDENIED for a read-only store or for a machine
    // root; ERROR_INVALID_PARAMETER for a malformed thumbprint.
    bool remove(std::string_view thumbprint);

private:
    explicit CertStore(ZvCertStore* handle) : handle_(handle) {}
    ZvCertStore* handle_ = nullptr;
};

// Reference counting of store handles for the core's boundary. Certificates
// taken from a store hold a reference of their own, so closing the store never
// invalidates them (CloseStoreForce does not free them either). With
// CloseStoreCheck the result is false, and the thread's last error
// CRYPT_E_PENDING_CLOSE, when references remain after this one is released;
// otherwise true. Null is allowed.
ZV_EXPORT ZvCertStore* duplicateStore(ZvCertStore* handle);
ZV_EXPORT bool closeCertificateStore(ZvCertStore* handle, std::uint32_t flags);

}  // namespace zv::pki
