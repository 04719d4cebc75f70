/*
 * Loads a user's certificate file by trying its forms in order. Bytes containing a PEM BEGIN
 * marker are read as PEM; otherwise they are tried as one DER certificate, then as PKCS#12. Every
 * certificate is built by Certificate::decode from DER bytes, so it owns its encoding and has no
 * store. Only PKCS#12 can yield a private key, which becomes a KeyFile.
 */
#include "pki/certificates/CertificateFile.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <cstring>
#include <string_view>

#include "pki/PkiError.h"
#include "pki/certificates/FileIo.h"
#include "pki/certificates/ZvCertificate.h"
#include "pki/keys/PemBlock.h"
#include "pki/openssl/LoadGost.h"
#include "pki/openssl/OpenSslPtr.h"
#include "zvlib/WinError.h"

namespace zv::pki {
namespace {

using namespace Zarvena::win;

// 16 << 20 is 16,777,216 bytes (16 MiB), the largest file readFile accepts here.
constexpr std::size_t maxCertificateFile = 16 << 20;

// Re-encodes a parsed X.509 object to DER, so this certificate is built through decode like all
// the others. owner frees the OpenSSL buffer after decode has copied it.
Certificate fromX509(X509* x509) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(x509, &der);
    if (length <= 0) throw PkiError(CRYPT_E_ASN1_BADTAG, "a certificate cannot be encoded");
    const std::unique_ptr<unsigned char, OpenSslMemFree> owner(der);
    return Certificate::decode(std::span<const std::uint8_t>(der, static_cast<std::size_t>(length)));
}

std::vector<Certificate> pemCertificates(std::span<const std::uint8_t> bytes) {
    std::vector<Certificate> result;
    const BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    for (;;) {
        PemBlock block;
        if (!block.read(bio.get())) break;
        // Blocks with other labels, such as keys, are skipped. A certificate block whose body is
        // not DER makes decode throw, which ends the load.
        if (block.is("CERTIFICATE") || block.is("X509 CERTIFICATE"))
            result.push_back(Certificate::decode(block.body()));
    }
    ERR_clear_error();
    return result;
}

// The marker may sit anywhere, so text before the first block is allowed.
bool looksLikePem(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.find("-----BEGIN ") != std::string_view::npos;
}

}  // namespace

CertificateFile CertificateFile::load(const std::filesystem::path& path,
                                      const std::optional<std::string>& p12Password) {
    const std::vector<std::uint8_t> bytes = fileio::readFile(path, maxCertificateFile);
    CertificateFile file;

    if (looksLikePem(bytes)) {
        file.certificates_ = pemCertificates(bytes);
        // A PEM file holding only other blocks, e.g. a lone key, is refused.
        if (file.certificates_.empty())
            throw PkiError(CRYPT_E_ASN1_BADTAG, "no certificate in the PEM file " + path.string());
        return file;
    }
    if (X509Ptr x509 = parseDer(bytes)) {
        file.certificates_.push_back(Certificate::decode(bytes));
        return file;
    }
    ERR_clear_error();

    const unsigned char* p = bytes.data();
    const Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
    if (!p12) {
        ERR_clear_error();
        throw PkiError(CRYPT_E_ASN1_BADTAG, "not a certificate file (DER, PEM or PKCS#12): " + path.string());
    }
    loadGost();  // GOST keys and GOST MACs in the container need the engine
    const std::string password = p12Password.value_or(std::string());
    // The MAC is checked first so that a wrong password gets its own error. A file without a MAC
    // goes straight to parsing.
    if (PKCS12_mac_present(p12.get()) &&
        PKCS12_verify_mac(p12.get(), password.c_str(), static_cast<int>(password.size())) != 1) {
        ERR_clear_error();
        throw PkiError(NTE_INCORRECT_PASSWORD, "the PKCS#12 password is wrong: " + path.string());
    }
    EVP_PKEY* rawKey = nullptr;
    X509* rawCert = nullptr;
    STACK_OF(X509)* rawCa = nullptr;
    const int ok = PKCS12_parse(p12.get(), password.c_str(), &rawKey, &rawCert, &rawCa);
    // The raw outputs are wrapped at once, so they are freed on every path, including the throw
    // below.
    PrivateKey key(rawKey);
    const X509Ptr cert(rawCert);
    const X509StackPtr ca(rawCa);
    if (ok != 1) {
        ERR_clear_error();
        throw PkiError(NTE_INCORRECT_PASSWORD,
                       "the PKCS#12 file cannot be opened with this password: " + path.string());
    }
    file.pkcs12_ = true;
    // The key's certificate comes first, then the extra certificates in stack order.
    if (cert) file.certificates_.push_back(fromX509(cert.get()));
    for (int i = 0; ca && i < sk_X509_num(ca.get()); ++i)
        file.certificates_.push_back(fromX509(sk_X509_value(ca.get(), i)));
    if (key) file.key_.emplace(KeyFile::fromPrivateKey(key));
    // A container holding only a key has no certificate to return and is refused.
    if (file.certificates_.empty())
        throw PkiError(CRYPT_E_NOT_FOUND, "no certificate in the PKCS#12 file " + path.string());
    return file;
}

}  // namespace zv::pki
