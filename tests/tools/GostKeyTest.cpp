// Cross-check of the generated keys and certificates with the openssl
// command line: each key signs (CMS, detached, and a raw digest signature),
// the signatures verify against its certificate and the chain, and fail once
// the data changes.
#include <gtest/gtest.h>

#include <string>

#include "Shell.h"
#include "support/TestPki.h"

namespace {

struct KeyCase {
    const char* name;
    const char* digest;  // openssl dgst option
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class GostKeyTest : public ::testing::TestWithParam<KeyCase> {
protected:
    std::string passin() const {
        return std::string(GetParam().name) == "ee-pin" ? " -passin file:" + sh(TestPki::path("pin.txt")) : "";
    }
    std::string cer() const { return sh(TestPki::path(std::string(GetParam().name) + ".cer")); }
    std::string key() const { return sh(TestPki::path(std::string(GetParam().name) + ".key.pem")); }
    ScratchDir dir;
};

TEST_P(GostKeyTest, CmsSignatureVerifiesAgainstTheChain) {
    dir.write("data.bin", "signed content\n");
    const auto sign =
        openssl("cms -sign -binary -in " + sh(dir / "data.bin") + " -signer " + cer() + " -inkey " + key() + passin() +
                " -md " + GetParam().digest + " -outform DER -out " + sh(dir / "sig.p7s"));
    ASSERT_EQ(sign.exitCode, 0) << sign.output;
    const std::string verify = "cms -verify -binary -inform DER -in " + sh(dir / "sig.p7s") + " -CAfile " +
                               sh(TestPki::path("ca-chain.pem")) + " -purpose any -out /dev/null -content ";
    const auto good = openssl(verify + sh(dir / "data.bin"));
    EXPECT_EQ(good.exitCode, 0) << good.output;
    dir.write("data.bin", "signed content!\n");
    EXPECT_NE(openssl(verify + sh(dir / "data.bin")).exitCode, 0);
}

TEST_P(GostKeyTest, DigestSignatureVerifiesWithTheCertificateKey) {
    dir.write("data.bin", "signed content\n");
    const std::string md = std::string(" -") + GetParam().digest;
    const auto sign = openssl("dgst" + md + " -sign " + key() + passin() + " -out " + sh(dir / "sig.bin") + " " +
                              sh(dir / "data.bin"));
    ASSERT_EQ(sign.exitCode, 0) << sign.output;
    const auto pub = openssl("x509 -inform DER -in " + cer() + " -noout -pubkey -out " + sh(dir / "pub.pem"));
    ASSERT_EQ(pub.exitCode, 0) << pub.output;
    const std::string verify =
        "dgst" + md + " -verify " + sh(dir / "pub.pem") + " -signature " + sh(dir / "sig.bin") + " ";
    const auto good = openssl(verify + sh(dir / "data.bin"));
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_NE(good.output.find("Verified OK"), std::string::npos) << good.output;
    dir.write("data.bin", "signed content!\n");
    EXPECT_NE(openssl(verify + sh(dir / "data.bin")).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, GostKeyTest,
                         ::testing::Values(KeyCase{"ee-2001", "md_gost94"}, KeyCase{"ee-2012-256", "md_gost12_256"},
                                           KeyCase{"ee-2012-512", "md_gost12_512"}, KeyCase{"ee-pin", "md_gost12_256"},
                                           KeyCase{"ee-rsa", "sha256"}, KeyCase{"tsa", "md_gost12_256"},
                                           KeyCase{"ocsp", "md_gost12_256"}),
                         [](const auto& param_info) {
                             std::string name = param_info.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

TEST(ProtectedKeyFiles, OpenOnlyWithTheirSecret) {
    EXPECT_EQ(TestPki::read("pin.txt"), "12345678");
    const std::string pinKey = TestPki::read("ee-pin.key.pem");
    EXPECT_EQ(pinKey.rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u);
    const auto scheme = openssl("asn1parse -in " + sh(TestPki::path("ee-pin.key.pem")));
    EXPECT_NE(scheme.output.find(":PBES2"), std::string::npos) << scheme.output;

    const std::string pkey = "pkey -noout -in " + sh(TestPki::path("ee-pin.key.pem"));
    EXPECT_EQ(openssl(pkey + " -passin file:" + sh(TestPki::path("pin.txt"))).exitCode, 0);
    EXPECT_NE(openssl(pkey + " -passin pass:87654321").exitCode, 0);

    const std::string p12 = "pkcs12 -nodes -in " + sh(TestPki::path("ee-2012-256.p12"));
    const auto opened = openssl(p12 + " -passin file:" + sh(TestPki::path("p12pass.txt")));
    EXPECT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_NE(opened.output.find("BEGIN PRIVATE KEY"), std::string::npos);
    EXPECT_NE(opened.output.find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_NE(openssl(p12 + " -passin pass:wrong").exitCode, 0);

    EXPECT_FALSE(std::filesystem::exists(TestPki::path("ee-nokey.key.pem")));
}

}  // namespace
