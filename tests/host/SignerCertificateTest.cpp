// The signer's certificate and name the host reads out of a CMS message with
// libcrypto alone: the name follows the PKI library's rule for GOST and other
// certificates, and the signer is told from the other certificates.

#include <gtest/gtest.h>

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/HostError.h"
#include "host/document/CertificateDisplayName.h"
#include "host/document/SignerCertificate.h"
#include "pki/certificates/Certificate.h"
#include "support/CmsTestSupport.h"
#include "zvlib/TextCodec.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

// i2d_X509 allocates the DER buffer itself when given a null pointer; a failed encoding gives an
// empty vector, and the buffer is freed in either case.
std::vector<std::uint8_t> encode(X509* x) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(x, &der);
    std::vector<std::uint8_t> bytes(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    return bytes;
}

// d2i_X509 returns null on input it cannot parse; the callers check for that.
X509Ptr parse(const std::vector<std::uint8_t>& der) {
    const unsigned char* p = der.data();
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
}

// A new P-256 key on each call.
KeyPtr ecKey() { return KeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free); }

// A UTF-16BE BMPString value, as older issuers wrote Cyrillic names.
std::string bmp(const std::u16string& text) {
    // Each UTF-16 unit becomes two bytes, high byte first: u'И' (0x0418) gives 0x04 then 0x18; a
    // surrogate pair is written as its two units.
    std::string bytes;
    for (const char16_t c : text) {
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
}

// A subject to write: UTF8String entries in the order given, at most one BMPString entry added
// after them, and an optional e-mail in the subject alternative name.
struct Name {
    Entries utf8{};                                // UTF8String values
    std::pair<std::string, std::u16string> bmp{};  // one BMPString value when its field is set
    std::string altEmail{};                        // an e-mail of the subject's alternative name
};

// Replaces the subject of x with a new name built in the order of the entries, which is what rows
// such as "OU before O" and "first attribute" depend on.
void setSubject(X509* x, const Name& name) {
    X509_NAME* subject = X509_NAME_new();
    for (const auto& [field, value] : name.utf8)
        X509_NAME_add_entry_by_txt(subject, field.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
    // An empty field name means no BMPString entry.
    if (!name.bmp.first.empty()) {
        const std::string value = bmp(name.bmp.second);
        X509_NAME_add_entry_by_txt(subject, name.bmp.first.c_str(), V_ASN1_BMPSTRING,
                                   reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()),
                                   -1, 0);
    }
    X509_set_subject_name(x, subject);
    X509_NAME_free(subject);
    // No alternative name is added when altEmail is empty.
    if (name.altEmail.empty()) return;
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // x serves as both issuer and subject of the extension context, so no configuration database
    // is needed.
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, ("email:" + name.altEmail).c_str());
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
}

// A self-signed certificate of `key` with the given subject.
X509Ptr selfSigned(const Name& name, EVP_PKEY* key, long serial) {
    // Version value 2 is X.509 v3; the certificate is valid for one hour from now.
    X509Ptr x(X509_new(), X509_free);
    X509_set_version(x.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(x.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), 3600);
    setSubject(x.get(), name);
    // Issuer equals subject, making the certificate self-signed.
    X509_set_issuer_name(x.get(), X509_get_subject_name(x.get()));
    X509_set_pubkey(x.get(), key);
    X509_sign(x.get(), key, EVP_sha256());
    return x;
}

// A certificate of the test PKI with its subject replaced: the GOST public
// key stays as it is (libcrypto need not understand it); an EC key signs.
std::vector<std::uint8_t> renamedGost(const std::string& file, const Name& name) {
    // An empty vector if the file does not parse, which then fails the parse check for that row in
    // the test.
    const X509Ptr x = parse(testsupport::pkiBytes(file));
    if (!x) return {};
    // The new subject invalidates the old signature, so the certificate is signed again with a
    // fresh EC key; the name test only reads names.
    setSubject(x.get(), name);
    const KeyPtr key = ecKey();
    X509_sign(x.get(), key.get(), EVP_sha256());
    return encode(x.get());
}

std::string utf8(const std::u16string& s) { return Zarvena::text::utf16ToUtf8(s); }

// For every certificate, the host's subjectDisplayName must equal the PKI library's
// simpleDisplayName, over the test PKI's files, renamed copies of one GOST certificate and an EC
// certificate.
TEST(SignerName, EqualsThePkiLibrarysSimpleDisplayName) {
    struct Row {
        const char* what;
        std::vector<std::uint8_t> der;
    };
    std::vector<Row> rows;
    for (const char* file : {"ee-2001.cer", "ee-2012-256.cer", "ee-2012-512.cer", "ee-legal.cer", "ee-ip.cer",
                             "ee-rsa.cer", "root.cer", "tsa.cer"})
        rows.push_back({file, testsupport::pkiBytes(file)});
    // The first rows are the unmodified files, each of which must give a non-empty name; renamed
    // rows such as "empty" are only compared for equality.
    const std::size_t namedFixtures = rows.size();  // each has a CN
    // Each renamed subject gives the two implementations a different case: no CN, the order of
    // attributes, an e-mail only in the subject or only in the alternative name, two CNs, a
    // character outside the BMP, BMPString values and an empty subject.
    const std::pair<const char*, Name> renamed[] = {
        {"O only", {{{"C", "RU"}, {"O", "ООО \"Ромашка\""}}}},
        {"OU before O", {{{"O", "Орг"}, {"OU", "Отдел"}}}},
        {"e-mail attribute only", {{{"C", "RU"}, {"emailAddress", "a@example.test"}}, {}, "b@example.test"}},
        {"alternative e-mail", {{{"C", "RU"}, {"L", "Москва"}}, {}, "b@example.test"}},
        {"first attribute", {{{"L", "г. Москва"}, {"C", "RU"}}}},
        {"first of two CN", {{{"CN", "Первый"}, {"CN", "Второй"}}}},
        {"outside the BMP", {{{"CN", "Подпись \xF0\x9F\x96\x8A"}}}},
        {"BMPString CN", {{{"C", "RU"}}, {"CN", u"Иванов Иван"}}},
        {"BMPString O", {{{"C", "RU"}}, {"O", u"Тестовая лаборатория"}}},
        {"empty", {}},
    };
    for (const auto& [what, name] : renamed) rows.push_back({what, renamedGost("ee-2012-256.cer", name)});
    const KeyPtr key = ecKey();
    // An EC certificate with a Cyrillic CN, so a certificate that is not GOST is compared too.
    rows.push_back({"EC, Cyrillic CN", encode(selfSigned({{{"CN", "Сидоров Сидор"}}}, key.get(), 1).get())});

    // The host's names first: the PKI library loads the GOST engine, the
    // host must do without it.
    std::vector<std::u16string> hostNames;
    for (const Row& row : rows) {
        const X509Ptr x = parse(row.der);
        ASSERT_TRUE(x) << row.what;
        // All host names are gathered in this loop before the PKI library is called at all.
        hostNames.push_back(zv::host::subjectDisplayName(x.get()));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        const std::u16string pkiName =
            zv::pki::Certificate::decode(rows[i].der).simpleDisplayName(zv::pki::NameOf::Subject);
        EXPECT_EQ(hostNames[i], pkiName) << utf8(hostNames[i]) << " / " << utf8(pkiName);
        if (i < namedFixtures) {
            EXPECT_FALSE(hostNames[i].empty());
        }
    }
}

// A detached CMS message signed by `signer`, carrying `extra` before it.
std::string signedMessage(X509* signer, EVP_PKEY* key, X509* extra, unsigned flags = 0) {
    // The stack is freed without its certificates, so extra stays owned by its caller.
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> certs(sk_X509_new_null(),
                                                                     [](STACK_OF(X509) * s) { sk_X509_free(s); });
    if (extra != nullptr) sk_X509_push(certs.get(), extra);
    // With length -1 the buffer's length is taken from the terminating zero.
    std::unique_ptr<BIO, decltype(&BIO_free)> data(BIO_new_mem_buf("signed bytes", -1), BIO_free);
    // Detached and binary: the content stays out of the message and is signed unchanged; flags may
    // add CMS_NOCERTS, which drops the signer's certificate while the extra one stays.
    testsupport::CmsPtr cms(CMS_sign(signer, key, certs.get(), data.get(), CMS_BINARY | CMS_DETACHED | flags));
    if (!cms) return {};
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    // An empty string if encoding fails.
    std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(length > 0 ? length : 0));
    OPENSSL_free(der);
    return bytes;
}

// The signer's certificate must be found among all the message's certificates and its name read; a
// message without it gives an empty result, and input that is not CMS throws.
TEST(SignerCertificate, IsTheSignersAmongTheMessagesCertificates) {
    const KeyPtr signerKey = ecKey(), otherKey = ecKey();
    const X509Ptr signer = selfSigned({{{"C", "RU"}, {"CN", "Подписант"}}}, signerKey.get(), 7);
    const X509Ptr other = selfSigned({{{"CN", "Другой"}}}, otherKey.get(), 8);

    // other is put before the signer, so taking the first certificate would give the wrong one.
    const std::string message = signedMessage(signer.get(), signerKey.get(), other.get());
    ASSERT_FALSE(message.empty());
    const auto read = zv::host::SignerCertificate::fromCms(message);
    EXPECT_EQ(read.der, encode(signer.get()));
    EXPECT_EQ(read.displayName, u"Подписант");

    // Only other is in this message, and it must not be taken for the signer.
    const auto bare =
        zv::host::SignerCertificate::fromCms(signedMessage(signer.get(), signerKey.get(), other.get(), CMS_NOCERTS));
    EXPECT_TRUE(bare.der.empty()) << "the signer's certificate is not in the message";
    EXPECT_TRUE(bare.displayName.empty());

    // Empty input, plain text and the first 40 bytes of a valid message must each throw HostError.
    for (const std::string& notCms : {std::string(), std::string("not a CMS message"), message.substr(0, 40)})
        EXPECT_THROW(zv::host::SignerCertificate::fromCms(notCms), zv::host::HostError);
}

}  // namespace
