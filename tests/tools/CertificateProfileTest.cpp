// The generated certificates carry what the tests of the other components
// rely on: the qualified-certificate subject attributes, the algorithms,
// validity periods, OCSP and CRL locations and extended key usages.
#include <gtest/gtest.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <string>

#include "pki/openssl/GostEngine.h"
#include "services/OpenSslPtr.h"
#include "support/TestPki.h"

namespace {

using zv::testsvc::X509Ptr;

X509Ptr certificate(const std::string& name) {
    zv::pki::gostEngine();  // GOST signature algorithms behind the purpose checks
    const std::string der = TestPki::read(name + ".cer");
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert) throw std::runtime_error("cannot parse " + name + ".cer");
    return cert;
}

const ASN1_STRING* entry(X509* cert, const char* oid) {
    zv::testsvc::Asn1ObjectPtr obj(OBJ_txt2obj(oid, 1));
    const X509_NAME* subject = X509_get_subject_name(cert);
    const int at = X509_NAME_get_index_by_OBJ(subject, obj.get(), -1);
    return at < 0 ? nullptr : X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at));
}

std::string text(X509* cert, const char* oid) {
    const ASN1_STRING* s = entry(cert, oid);
    return s == nullptr ? std::string()
                        : std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                      static_cast<std::size_t>(ASN1_STRING_length(s)));
}

bool digits(const std::string& s, std::size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cyrillic text in UTF8String.
bool cyrillicUtf8(X509* cert, const char* oid) {
    const ASN1_STRING* s = entry(cert, oid);
    return s != nullptr && ASN1_STRING_type(s) == V_ASN1_UTF8STRING &&
           text(cert, oid).find("\xD0") != std::string::npos;
}

std::string ocspUrl(X509* cert) {
    STACK_OF(OPENSSL_STRING)* urls = X509_get1_ocsp(cert);
    const std::string url = sk_OPENSSL_STRING_num(urls) > 0 ? sk_OPENSSL_STRING_value(urls, 0) : "";
    X509_email_free(urls);
    return url;
}

std::string crlUrl(X509* cert) {
    auto* points =
        static_cast<STACK_OF(DIST_POINT)*>(X509_get_ext_d2i(cert, NID_crl_distribution_points, nullptr, nullptr));
    std::string url;
    if (points != nullptr && sk_DIST_POINT_num(points) > 0) {
        const DIST_POINT_NAME* dpn = sk_DIST_POINT_value(points, 0)->distpoint;
        if (dpn != nullptr && dpn->type == 0 && sk_GENERAL_NAME_num(dpn->name.fullname) > 0) {
            const GENERAL_NAME* gn = sk_GENERAL_NAME_value(dpn->name.fullname, 0);
            if (gn->type == GEN_URI)
                url = reinterpret_cast<const char*>(ASN1_STRING_get0_data(gn->d.uniformResourceIdentifier));
        }
    }
    sk_DIST_POINT_pop_free(points, DIST_POINT_free);
    return url;
}

int keyAlgorithm(X509* cert) {
    ASN1_OBJECT* alg = nullptr;
    X509_PUBKEY_get0_param(&alg, nullptr, nullptr, nullptr, X509_get_X509_PUBKEY(cert));
    return OBJ_obj2nid(alg);
}

struct PersonCase {
    const char* name;
    int keyNid;
    int validity;  // X509_cmp_current_time of NotBefore (>0 future) / NotAfter (<0 past); 0: valid now
    bool aia;
    bool cdp;
};

void PrintTo(const PersonCase& c, std::ostream* os) { *os << c.name; }

class PersonCertificateTest : public ::testing::TestWithParam<PersonCase> {};

TEST_P(PersonCertificateTest, CarriesTheQualifiedProfile) {
    const PersonCase& c = GetParam();
    const X509Ptr cert = certificate(c.name);
    X509* x = cert.get();

    const std::string inn = text(x, "1.2.643.3.131.1.1");
    EXPECT_TRUE(digits(inn, 12) && inn.rfind("00", 0) != 0) << inn;
    EXPECT_TRUE(digits(text(x, "1.2.643.100.3"), 11));
    for (const char* oid : {"2.5.4.4", "2.5.4.42", "2.5.4.3", "2.5.4.10", "2.5.4.12", "2.5.4.7", "2.5.4.8"})
        EXPECT_TRUE(cyrillicUtf8(x, oid)) << oid;
    EXPECT_EQ(text(x, "2.5.4.6"), "RU");
    EXPECT_NE(text(x, "1.2.840.113549.1.9.1").find('@'), std::string::npos);
    for (const char* legal : {"1.2.643.100.4", "1.2.643.100.1", "1.2.643.100.5"}) EXPECT_EQ(entry(x, legal), nullptr);

    EXPECT_EQ(keyAlgorithm(x), c.keyNid);
    EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(x), X509_get_subject_name(certificate("ca").get())), 0);

    const int notBefore = X509_cmp_current_time(X509_get0_notBefore(x));
    const int notAfter = X509_cmp_current_time(X509_get0_notAfter(x));
    EXPECT_EQ(notBefore > 0, c.validity > 0);
    EXPECT_EQ(notAfter < 0, c.validity < 0);

    const std::string dead = TestPki::read("dead-url.txt");
    const bool deadUrls = std::string(c.name) == "ee-deadocsp";
    EXPECT_EQ(ocspUrl(x), !c.aia ? "" : deadUrls ? dead + "/ocsp" : TestPki::url("ZV_OCSP_URL"));
    EXPECT_EQ(crlUrl(x), !c.cdp ? "" : deadUrls ? dead + "/crl/ca.crl" : TestPki::url("ZV_CRL_URL"));
}

INSTANTIATE_TEST_SUITE_P(EndEntities, PersonCertificateTest,
                         ::testing::Values(PersonCase{"ee-2001", NID_id_GostR3410_2001, 0, true, true},
                                           PersonCase{"ee-2012-256", NID_id_GostR3410_2012_256, 0, true, true},
                                           PersonCase{"ee-2012-512", NID_id_GostR3410_2012_512, 0, true, true},
                                           PersonCase{"ee-pin", NID_id_GostR3410_2012_256, 0, true, true},
                                           PersonCase{"ee-rsa", NID_rsaEncryption, 0, true, true},
                                           PersonCase{"ee-expired", NID_id_GostR3410_2012_256, -1, true, true},
                                           PersonCase{"ee-future", NID_id_GostR3410_2012_256, 1, true, true},
                                           PersonCase{"ee-revoked", NID_id_GostR3410_2012_256, 0, true, true},
                                           PersonCase{"ee-revoked-ocsp", NID_id_GostR3410_2012_256, 0, true, false},
                                           PersonCase{"ee-revoked-crl", NID_id_GostR3410_2012_256, 0, false, true},
                                           PersonCase{"ee-deadocsp", NID_id_GostR3410_2012_256, 0, true, true},
                                           PersonCase{"ee-nokey", NID_id_GostR3410_2012_256, 0, true, true}),
                         [](const auto& param_info) {
                             std::string name = param_info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(OrganisationCertificates, CarryTheLegalEntityVariants) {
    const X509Ptr legal = certificate("ee-legal");
    EXPECT_TRUE(digits(text(legal.get(), "1.2.643.100.4"), 10));
    EXPECT_TRUE(digits(text(legal.get(), "1.2.643.100.1"), 13));
    EXPECT_EQ(entry(legal.get(), "1.2.643.100.5"), nullptr);
    EXPECT_EQ(text(legal.get(), "2.5.4.10"), "ООО \"Ромашка\"");
    for (const char* oid : {"2.5.4.4", "2.5.4.42", "2.5.4.12"}) EXPECT_TRUE(cyrillicUtf8(legal.get(), oid)) << oid;

    const X509Ptr inn00 = certificate("ee-inn00");
    const std::string inn = text(inn00.get(), "1.2.643.3.131.1.1");
    EXPECT_TRUE(digits(inn, 12) && inn.rfind("00", 0) == 0) << inn;
    EXPECT_TRUE(digits(text(inn00.get(), "1.2.643.100.1"), 13));
    EXPECT_EQ(entry(inn00.get(), "1.2.643.100.4"), nullptr);

    const X509Ptr ip = certificate("ee-ip");
    EXPECT_TRUE(digits(text(ip.get(), "1.2.643.100.5"), 15));
    EXPECT_TRUE(digits(text(ip.get(), "1.2.643.3.131.1.1"), 12));
    EXPECT_EQ(entry(ip.get(), "1.2.643.100.1"), nullptr);
}

TEST(ServiceCertificates, CarryTheirKeyUsages) {
    const X509Ptr tsa = certificate("tsa");
    EXPECT_EQ(X509_get_extended_key_usage(tsa.get()), static_cast<uint32_t>(XKU_TIMESTAMP));
    EXPECT_EQ(
        X509_EXTENSION_get_critical(X509_get_ext(tsa.get(), X509_get_ext_by_NID(tsa.get(), NID_ext_key_usage, -1))), 1);
    EXPECT_EQ(keyAlgorithm(tsa.get()), NID_id_GostR3410_2012_256);

    const X509Ptr ocsp = certificate("ocsp");
    EXPECT_EQ(X509_get_extended_key_usage(ocsp.get()), static_cast<uint32_t>(XKU_OCSP_SIGN));
    EXPECT_GE(X509_get_ext_by_NID(ocsp.get(), NID_id_pkix_OCSP_noCheck, -1), 0);

    const X509Ptr root = certificate("root");
    const X509Ptr ca = certificate("ca");
    EXPECT_EQ(X509_check_issued(root.get(), root.get()), X509_V_OK);
    EXPECT_EQ(X509_check_issued(root.get(), ca.get()), X509_V_OK);
    EXPECT_EQ(X509_check_ca(ca.get()), 1);
    EXPECT_EQ(keyAlgorithm(root.get()), NID_id_GostR3410_2012_256);
}

}  // namespace
