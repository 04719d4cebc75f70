/*
 * Builds a throwaway P-256 key and a certificate with Cyrillic subject and issuer names using
 * OpenSSL, signs it with that same key, and returns the DER bytes.
 */
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace zv::wizard::test {

// A self-signed EC certificate with Russian names, DER, valid for a year
// from now.
inline std::vector<std::uint8_t> generatedCertificate() {
    // unique_ptr with OpenSSL's free functions releases the key and certificate on return.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    // X.509 versions count from zero, so 2 means a v3 certificate.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 0x5A);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    // Valid from now until 365 × 86400 seconds later.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 86400);
    const auto add = [](X509_NAME* name, const char* field, const char* value) {
        // UTF-8 input keeps the Cyrillic text intact; length -1 reads up to the NUL.
        X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value), -1, -1,
                                   0);
    };
    X509_NAME* subject = X509_get_subject_name(cert.get());
    add(subject, "O", "ООО «Ромашка»");
    add(subject, "CN", "Иванов Иван Иванович");
    std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)> issuer(X509_NAME_new(), X509_NAME_free);
    add(issuer.get(), "CN", "Тестовый удостоверяющий центр");
    X509_set_issuer_name(cert.get(), issuer.get());
    X509_set_pubkey(cert.get(), key.get());
    X509_sign(cert.get(), key.get(), EVP_sha256());
    unsigned char* der = nullptr;
    // A null output pointer makes i2d_X509 allocate the buffer; a failure leaves an empty vector.
    const int length = i2d_X509(cert.get(), &der);
    std::vector<std::uint8_t> bytes(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    return bytes;
}

}  // namespace zv::wizard::test
