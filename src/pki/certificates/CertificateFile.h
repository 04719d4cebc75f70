#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pki/certificates/Certificate.h"
#include "pki/keys/KeyFile.h"
#include "zvlib/Export.h"

namespace zv::pki {

// The certificates (and, for PKCS#12, the private key) of a certificate file
// a user hands in: one DER certificate, PEM with one or more CERTIFICATE
// blocks, or PKCS#12.
class ZV_EXPORT CertificateFile {
public:
    // p12Password is UTF-8, used for PKCS#12 only; without one the empty
    // password is tried. Throws PkiError: the file errors; CRYPT_E_ASN1_BADTAG
    // for a file of none of the forms; NTE_INCORRECT_PASSWORD for a PKCS#12
    // password that does not open the file.
    static CertificateFile load(const std::filesystem::path& path, const std::optional<std::string>& p12Password);

    // In file order; for PKCS#12 the certificate of the key comes first.
    const std::vector<Certificate>& certificates() const { return certificates_; }
    // The PKCS#12 key, in plain PKCS#8 form.
    const std::optional<KeyFile>& key() const { return key_; }
    std::optional<KeyFile>& key() { return key_; }
    bool isPkcs12() const { return pkcs12_; }

private:
    std::vector<Certificate> certificates_;
    std::optional<KeyFile> key_;
    bool pkcs12_ = false;
};

}  // namespace zv::pki
