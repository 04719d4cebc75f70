#pragma once

// Certificates, keys and containers made on the spot for the certificate
// page's tests, and a private store root per test (CTest runs the tests of
// one binary in parallel, and they share the binary's sandbox).

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace zv::wizard::test {

// A key pair and a self-signed certificate for it.
class TestIdentity {
public:
    explicit TestIdentity(const std::string& commonName, long validSeconds = 365L * 24 * 3600)
        : key_(EVP_EC_gen("P-256"), EVP_PKEY_free), cert_(X509_new(), X509_free) {
        X509_set_version(cert_.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert_.get()), 7);
        X509_gmtime_adj(X509_getm_notBefore(cert_.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert_.get()), validSeconds);
        for (X509_NAME* name : {X509_get_subject_name(cert_.get()), X509_get_issuer_name(cert_.get())})
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
        X509_set_pubkey(cert_.get(), key_.get());
        X509_sign(cert_.get(), key_.get(), EVP_sha256());
    }

    std::vector<std::uint8_t> der() const {
        unsigned char* bytes = nullptr;
        const int length = i2d_X509(cert_.get(), &bytes);
        std::vector<std::uint8_t> result(bytes, bytes + length);
        OPENSSL_free(bytes);
        return result;
    }

    // The plain PEM PKCS#8 key.
    std::string keyPem() const {
        return toPem([this](BIO* bio) {
            return PEM_write_bio_PKCS8PrivateKey(bio, key_.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
    }
    std::string certificatePem() const {
        return toPem([this](BIO* bio) { return PEM_write_bio_X509(bio, cert_.get()); });
    }

    // A PKCS #12 file with the key and the certificate, or with the key and
    // only someone else's certificate.
    std::string pkcs12(const std::string& password, const TestIdentity* otherCertificate = nullptr) const {
        STACK_OF(X509)* others = sk_X509_new_null();
        if (otherCertificate != nullptr) sk_X509_push(others, otherCertificate->cert_.get());
        PKCS12* p12 = PKCS12_create(password.c_str(), "test", key_.get(),
                                    otherCertificate != nullptr ? nullptr : cert_.get(), others, 0, 0, 0, 0, 0);
        sk_X509_free(others);
        if (p12 == nullptr) throw std::runtime_error("PKCS12_create failed");
        unsigned char* bytes = nullptr;
        const int length = i2d_PKCS12(p12, &bytes);
        std::string result(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        OPENSSL_free(bytes);
        PKCS12_free(p12);
        return result;
    }

private:
    template <class Write>
    static std::string toPem(Write write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        std::string text(data, static_cast<std::size_t>(length));
        BIO_free(bio);
        return text;
    }

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
    std::unique_ptr<X509, decltype(&X509_free)> cert_;
};

// Points the user's store at a fresh folder for the test.
class StoreScratch : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("ZVPDF_STORE", (scratch_.path() / "store").c_str(), 1); }
    const std::filesystem::path& dir() const { return scratch_.path(); }
    std::filesystem::path storeRoot() const { return scratch_.path() / "store"; }

    testsupport::ScratchDir scratch_{"zvwizard-pages"};
};

}  // namespace zv::wizard::test
