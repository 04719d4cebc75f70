// The viewers' content composed by the core: a certificate's fields and
// path (built over the sandbox's stores, revocation asked of the test PKI's
// services), the signature properties' encoded certificates and a
// time-stamp token from the test TSA.

#include <openssl/obj_mac.h>

#include <algorithm>

#include "VerifyTestSupport.h"
#include "contracts/MessageCodes.h"
#include "core/CertificateList.h"
#include "core/CertificateView.h"
#include "core/TimestampView.h"
#include "pki/tsp/TspClient.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace verifytest {
namespace {

using zv::dialogs::CertificateView;
using zv::dialogs::Field;
using zv::pki::Certificate;
namespace win = Zarvena::win;

// Reads "<name>.cer" from the test PKI and decodes it, so every test names a fixture certificate
// without its extension.
Certificate pki(const std::string& name) { return Certificate::decode(pkiBytes(name + ".cer")); }

// Gives the subject's simple display name, which the views use for titles and path elements, so
// the expectations follow whatever the fixture certificates hold.
std::u16string nameOf(const std::string& name) { return pki(name).simpleDisplayName(zv::pki::NameOf::Subject); }

// The value of the field called `name`; none when there is no such field.
std::optional<std::u16string> valueOf(const std::vector<Field>& fields, const std::u16string& name) {
    // A linear search that returns the first match, so a repeated field name is checked only by
    // its first occurrence.
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == name; });
    return it == fields.end() ? std::nullopt : std::optional(it->value);
}

// Used only to print field names in gtest failure messages, which take narrow strings.
std::string utf8(const std::u16string& text) { return Zarvena::text::utf16ToUtf8(text); }

using CertificateViews = VerifySandbox;

// Each case describes one fixture certificate in one language and checks chosen general fields; a
// std::nullopt value means the field must be absent. For example, ee-legal has no OGRNIP, and in
// language 1 it has no English "INN" label. Language 0 gives English labels and 1 Russian ones, as
// the expected strings show.
TEST_F(CertificateViews, GeneralFieldsOfQualifiedCertificates) {
    // Puts the test root among the trusted roots; the untrusted-root cases below pass false to
    // leave it out.
    installTrust();
    struct Case {
        const char* name;
        std::int32_t language;
        std::vector<std::pair<std::u16string, std::optional<std::u16string>>> fields;
    };
    const Case cases[] = {
        {"ee-legal",
         0,
         {{u"Subject", u"ООО \"Ромашка\""},
          {u"Issuer", nameOf("ca")},
          {u"Public key algorithm", u"GOST R 34.10-2012 256-bit (1.2.643.7.1.1.1.1)"},
          {u"Signature algorithm", u"GOST R 34.11-2012 with GOST R 34.10-2012 256-bit (1.2.643.7.1.1.3.2)"},
          {u"INN", u"771000000134"},
          {u"INN of the legal entity", u"7701234567"},
          {u"OGRN", u"1027700132195"},
          {u"OGRNIP", std::nullopt},
          {u"SNILS", u"11223344513"},
          {u"Key usage", u"Digital Signature, Non Repudiation"}}},
        {"ee-legal", 1, {{u"ИНН ЮЛ", u"7701234567"}, {u"ОГРН", u"1027700132195"}, {u"INN", std::nullopt}}},
        {"ee-ip", 0, {{u"OGRNIP", u"304770000123456"}, {u"INN", u"771000000145"}, {u"OGRN", std::nullopt}}},
        {"ee-2012-512", 0, {{u"Public key algorithm", u"GOST R 34.10-2012 512-bit (1.2.643.7.1.1.1.2)"}}},
        {"ee-2001", 1, {{u"Алгоритм открытого ключа", u"ГОСТ Р 34.10-2001 (1.2.643.2.2.19)"}}},
        {"ee-rsa", 0, {{u"Public key algorithm", u"rsaEncryption (1.2.840.113549.1.1.1)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " language " + std::to_string(c.language));
        const Certificate cert = pki(c.name);
        const CertificateView view = zv::core::describeCertificate(cert, {}, c.language);
        EXPECT_EQ(view.title, cert.simpleDisplayName(zv::pki::NameOf::Subject));
        // Compares optionals, so a missing field fails against an expected value and a present one
        // fails against std::nullopt.
        for (const auto& [name, value] : c.fields) EXPECT_EQ(valueOf(view.general, name), value) << utf8(name);
    }

    // The validity and serial number as the certificate list writes them.
    const Certificate cert = pki("ee-legal");
    const CertificateView view = zv::core::describeCertificate(cert, {}, 0);
    // Compares against formatCertificateTime rather than a literal, so the view's dates must come
    // out exactly as that routine formats them.
    EXPECT_EQ(valueOf(view.general, u"Valid from"), zv::core::formatCertificateTime(cert.notBefore()));
    EXPECT_EQ(valueOf(view.general, u"Valid to"), zv::core::formatCertificateTime(cert.notAfter()));
    // The expected serial is read from the test PKI's recorded values and widened char by char, a
    // conversion that equals UTF-16 only for ASCII text.
    const std::string serial = TestPki::value("ZV_PKI_EE_LEGAL_SERIAL");
    EXPECT_EQ(valueOf(view.general, u"Serial number"), std::u16string(serial.begin(), serial.end()));
}

// Uses the TSA certificate for its critical key usage and extended key usage; no trust is
// installed because only the details list is checked.
TEST_F(CertificateViews, DetailsHoldEveryFieldAndExtension) {
    const Certificate cert = pki("tsa");
    const CertificateView view = zv::core::describeCertificate(cert, {}, 0);
    const std::string thumbprint = cert.thumbprint();
    const std::vector<std::pair<std::u16string, std::u16string>> expected{
        {u"Version", u"V3"},
        {u"Thumbprint", std::u16string(thumbprint.begin(), thumbprint.end())},
        {u"X509v3 Key Usage (critical)", u"Digital Signature, Non Repudiation"},
        {u"X509v3 Extended Key Usage (critical)", u"Time Stamping"},
        {u"X509v3 Basic Constraints", u"CA:FALSE"},
    };
    // Critical extensions carry a "(critical)" suffix in their label, so Basic Constraints without
    // one is expected to be non-critical.
    for (const auto& [name, value] : expected) EXPECT_EQ(valueOf(view.details, name), value) << utf8(name);
    // Subject and CRL distribution points depend on the fixture, so only a fragment of each is
    // checked.
    const auto subject = valueOf(view.details, u"Subject");
    ASSERT_TRUE(subject);
    EXPECT_NE(subject->find(u"CN="), std::u16string::npos);
    const auto cdp = valueOf(view.details, u"X509v3 CRL Distribution Points");
    ASSERT_TRUE(cdp);
    EXPECT_NE(cdp->find(u"/crl/ca.crl"), std::u16string::npos);
    const auto key = valueOf(view.details, u"Public key");
    ASSERT_TRUE(key);
    // With the hex layout the unknown-extension test shows (two digits and a space per octet), 64
    // octets take 64*3-1 = 191 characters, and the value must be longer.
    EXPECT_GT(key->size(), 64u * 3 - 1);  // 64 octets of a 256-bit GOST key and more
}

// Unknown extensions are shown in hexadecimal, under their OID.
TEST_F(CertificateViews, UnknownExtensionInHex) {
    // The key is static, so it is generated only on the first run.
    static EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    // Version value 2 selects X.509 v3, which extensions need.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Unknown"), -1, -1, 0);
    // Issuer equals subject, so the certificate is self-issued; it is signed with its own key
    // below and this test adds it to no store.
    X509_set_issuer_name(x, X509_get_subject_name(x));
    X509_gmtime_adj(X509_getm_notBefore(x), 0);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key);
    // Passing 1 to OBJ_txt2obj accepts only the numeric form, so the view has no name for the OID
    // and must label the extension with the dotted OID itself.
    ASN1_OBJECT* oid = OBJ_txt2obj("1.3.6.1.4.1.99999.1", 1);
    ASN1_OCTET_STRING* data = ASN1_OCTET_STRING_new();
    const unsigned char value[] = {0x04, 0x02, 0xCA, 0xFE};
    ASN1_OCTET_STRING_set(data, value, sizeof value);
    // The 1 marks the extension critical, which language 1 labels "(критическое)".
    X509_EXTENSION* ext = X509_EXTENSION_create_by_OBJ(nullptr, oid, 1, data);
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
    ASN1_OCTET_STRING_free(data);
    ASN1_OBJECT_free(oid);
    X509_sign(x, key, EVP_sha256());
    unsigned char* der = nullptr;
    // i2d_X509 allocates the DER buffer because der starts null; the bytes are copied out and the
    // buffer is released with OPENSSL_free.
    const int len = i2d_X509(x, &der);
    const Bytes bytes(der, der + len);
    OPENSSL_free(der);
    X509_free(x);

    const CertificateView view = zv::core::describeCertificate(Certificate::decode(bytes), {}, 1);
    EXPECT_EQ(valueOf(view.details, u"1.3.6.1.4.1.99999.1 (критическое)"), u"04 02 CA FE");
    EXPECT_EQ(view.title, u"Unknown");
    EXPECT_FALSE(view.pathGood);
    EXPECT_FALSE(view.pathStatus.empty());
}

TEST_F(CertificateViews, PathShowsTheBadElement) {
    struct Case {
        const char* name;
        bool trustRoot;
        std::int32_t language;
        std::size_t badIndex;  // root first; npos when the path is good
        std::u16string status;
    };
    // npos never equals an index from 0 to 2, so with it no path element is expected to be bad.
    constexpr std::size_t good = std::u16string::npos;
    const Case cases[] = {
        {"ee-legal", true, 0, good, u"This certificate is OK."},
        {"ee-legal", true, 1, good, u"Этот сертификат действителен."},
        {"ee-revoked", true, 0, 2, u"This certificate has been revoked by its certification authority."},
        {"ee-revoked-crl", true, 0, 2, u"This certificate has been revoked by its certification authority."},
        {"ee-expired", true, 0, 2, u"This certificate has expired or is not yet valid."},
        {"ee-2012-256", false, 0, 0, u"This root certificate is not trusted: it is not in the trusted root store."},
        {"ee-2012-256", false, 1, 0,
         u"Этот корневой сертификат не является доверенным: его нет в хранилище доверенных корневых сертификатов."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.trustRoot ? " trusted" : " untrusted") + " language " +
                     std::to_string(c.language));
        // Rebuilding the sandbox for each case stops one case's trust from reaching the next;
        // installTrust(false) then leaves the root untrusted.
        TearDown();
        SetUp();
        installTrust(c.trustRoot);
        const CertificateView view = zv::core::describeCertificate(pki(c.name), {}, c.language);
        ASSERT_EQ(view.path.size(), 3u);
        // Path elements are expected root first, then the intermediate CA, then the case's
        // end-entity certificate, so badIndex 2 points at the end entity and 0 at the root.
        const std::string names[] = {"root", "ca", c.name};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(view.path[i].name, nameOf(names[i])) << i;
            // Only the element at badIndex may be bad, and only its status text is checked; that
            // same text must also be the whole path's status.
            EXPECT_EQ(view.path[i].good, i != c.badIndex) << i;
            if (i == c.badIndex) {
                EXPECT_EQ(view.path[i].status, c.status);
            }
        }
        EXPECT_EQ(view.pathStatus, c.status);
        EXPECT_EQ(view.pathGood, c.badIndex == good);
    }
}

// describeEncodedCertificates takes one buffer of concatenated DER certificates, a parallel array
// of their lengths and a count; the first certificate is the one shown.
TEST_F(CertificateViews, EncodedCertificates) {
    installTrust();
    const Bytes ee = pkiBytes("ee-2012-256.cer");
    const Bytes ca = pkiBytes("ca.cer");
    Bytes corrupt = ca;
    corrupt[0] = 0x31;  // a SET where the certificate's SEQUENCE starts
    // Concatenates the parts and records each part's length in the same order, producing the
    // buffer and length array the core expects.
    const auto joined = [](std::initializer_list<const Bytes*> parts) {
        std::pair<Bytes, std::vector<std::uint32_t>> out;
        for (const Bytes* part : parts) {
            out.first.insert(out.first.end(), part->begin(), part->end());
            out.second.push_back(static_cast<std::uint32_t>(part->size()));
        }
        return out;
    };
    const auto good = joined({&ee, &ca});
    // The corrupt copy sits second of three, so the first certificate decodes but the list as a
    // whole is still rejected.
    const auto bad = joined({&ee, &corrupt, &ca});
    // Holds only the end-entity certificate; it is later given a length one byte short of that
    // certificate's encoding, which must fail as a bad ASN.1 tag.
    const auto truncated = joined({&ee});

    struct Case {
        const char* what;
        const std::uint8_t* bytes;
        std::vector<std::uint32_t> lengths;
        std::uint32_t count;
        bool view;
        zv::dialogs::ErrorReport error;
    };
    // The "none" case passes the good buffer with count 0, so the count alone yields
    // MsgCertificateNotFound; null bytes give neither a message nor a system error.
    const Case cases[] = {
        {"two", good.first.data(), good.second, 2, true, {}},
        {"none", good.first.data(), good.second, 0, false, {zv::core::MsgCertificateNotFound, 0}},
        {"null bytes", nullptr, good.second, 2, false, {0, 0}},
        {"second of three corrupt",
         bad.first.data(),
         bad.second,
         3,
         false,
         {zv::core::MsgCertificateIncorrect, win::CRYPT_E_ASN1_BADTAG}},
        {"shorter than told",
         truncated.first.data(),
         {truncated.second[0] - 1},
         1,
         false,
         {zv::core::MsgCertificateIncorrect, win::CRYPT_E_ASN1_BADTAG}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shown = zv::core::describeEncodedCertificates(c.bytes, c.lengths.data(), c.count, 0);
        ASSERT_EQ(shown.view.has_value(), c.view);
        if (!c.view) {
            EXPECT_EQ(shown.error.messageCode, c.error.messageCode);
            EXPECT_EQ(shown.error.systemError, c.error.systemError);
            continue;
        }
        EXPECT_EQ(shown.view->title, nameOf("ee-2012-256"));
        // Three elements with a good path, because installTrust put the root in the trusted store.
        ASSERT_EQ(shown.view->path.size(), 3u);
        EXPECT_TRUE(shown.view->pathGood);
    }
}

// The chain of the first certificate is built from the others when the
// stores do not hold them: the root is then there, but not trusted.
TEST_F(CertificateViews, EncodedCertificatesHelpBuildThePath) {
    const Bytes ee = pkiBytes("ee-2012-256.cer");
    const Bytes ca = pkiBytes("ca.cer");
    const Bytes root = pkiBytes("root.cer");
    // The first certificate is the one shown; the others only feed path building.
    Bytes all = ee;
    all.insert(all.end(), ca.begin(), ca.end());
    all.insert(all.end(), root.begin(), root.end());
    const std::uint32_t lengths[] = {static_cast<std::uint32_t>(ee.size()), static_cast<std::uint32_t>(ca.size()),
                                     static_cast<std::uint32_t>(root.size())};
    // No installTrust here, so the root reaches the path only from this buffer.
    const auto shown = zv::core::describeEncodedCertificates(all.data(), lengths, 3, 0);
    ASSERT_TRUE(shown.view);
    ASSERT_EQ(shown.view->path.size(), 3u);
    EXPECT_EQ(shown.view->path[0].name, nameOf("root"));
    EXPECT_FALSE(shown.view->path[0].good);
    EXPECT_FALSE(shown.view->pathGood);
}

TEST_F(CertificateViews, TimestampToken) {
    installTrust();
    const Bytes data = randomBytes(1000);
    // The token's message imprint uses GOST R 34.11-2012 256-bit, the hash algorithm checked
    // below.
    const Bytes token = zv::pki::tsp::requestTimeStamp(service(), NID_id_GostR3411_2012_256, data, tspTrust());
    // Taken two minutes before the request and formatted like the token's time, as a lower bound
    // that tolerates a small clock difference.
    const auto before = zv::core::formatCertificateTime(Zarvena::CDateTime::fromUnix(std::time(nullptr) - 120));

    const auto shown = zv::core::describeTimestamp(token.data(), token.size(), 0);
    ASSERT_TRUE(shown.view);
    const auto& fields = shown.view->fields;
    const auto time = valueOf(fields, u"Time (UTC)");
    ASSERT_TRUE(time);
    // Equal lengths make the string comparison below step through both times field by field.
    EXPECT_EQ(time->size(), before.size());
    EXPECT_GE(*time, before);
    EXPECT_EQ(valueOf(fields, u"Policy"), u"1.2.3.4.1");
    EXPECT_EQ(valueOf(fields, u"Hash algorithm"), u"GOST R 34.11-2012 256-bit (1.2.643.7.1.1.2.2)");
    EXPECT_EQ(valueOf(fields, u"Accuracy"), u"1 s");
    // These values differ from token to token, so they are only required to be present and
    // non-empty.
    for (const char16_t* name : {u"Time-stamp authority", u"Serial number", u"Nonce"}) {
        const auto value = valueOf(fields, name);
        EXPECT_TRUE(value && !value->empty()) << utf8(name);
    }
    ASSERT_TRUE(shown.view->tsaCertificate);
    EXPECT_EQ(shown.view->tsaCertificate->title, nameOf("tsa"));
    ASSERT_EQ(shown.view->tsaCertificate->path.size(), 3u);
    EXPECT_TRUE(shown.view->tsaCertificate->pathGood);

    // The same token in language 1 gives Russian labels and algorithm names.
    const auto russian = zv::core::describeTimestamp(token.data(), token.size(), 1);
    ASSERT_TRUE(russian.view);
    EXPECT_EQ(valueOf(russian.view->fields, u"Алгоритм хэширования"), u"ГОСТ Р 34.11-2012 256 бит (1.2.643.7.1.1.2.2)");
}

// Every unreadable input yields no view and MsgTimestampIncorrect; the system error separates no
// input at all (TSP_E_NO_STAMP) from input that is present but not a token.
TEST_F(CertificateViews, TimestampTokenThatCannotBeRead) {
    const Bytes token =
        zv::pki::tsp::requestTimeStamp(service(), NID_id_GostR3411_2012_256, randomBytes(10), tspTrust());
    // Dropping the last byte leaves an outer encoding whose length claims more bytes than remain.
    const Bytes truncated(token.begin(), token.end() - 1);
    const Bytes certificate = pkiBytes("tsa.cer");
    const Bytes noise = randomBytes(300, 5);
    struct Case {
        const char* what;
        const Bytes* bytes;
        std::uint32_t systemError;
    };
    const Case cases[] = {
        {"truncated", &truncated, win::TSP_E_BAD_TOKEN},
        {"a certificate", &certificate, win::TSP_E_BAD_TOKEN},
        {"noise", &noise, win::TSP_E_BAD_TOKEN},
        {"nothing", nullptr, win::TSP_E_NO_STAMP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shown = c.bytes != nullptr ? zv::core::describeTimestamp(c.bytes->data(), c.bytes->size(), 0)
                                              : zv::core::describeTimestamp(nullptr, 0, 0);
        EXPECT_FALSE(shown.view);
        EXPECT_EQ(shown.error.messageCode, zv::core::MsgTimestampIncorrect);
        EXPECT_EQ(shown.error.systemError, c.systemError);
    }
}

}  // namespace
}  // namespace verifytest
