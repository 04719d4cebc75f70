// CAdES-BES and CAdES-T through the real GOST keys and the local time-stamp
// service, cross-checked with the openssl command line.

#include <gtest/gtest.h>

#include <openssl/cms.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "pki/cades/CadesBesEncoder.h"
#include "pki/cades/CadesEnhancer.h"
#include "pki/cades/CadesError.h"
#include "pki/cades/CmsHandles.h"
#include "pki/certificates/Certificate.h"
#include "pki/keys/KeyFile.h"
#include "pki/openssl/GostAlgorithms.h"
#include "support/TestPki.h"
#include "zvlib/WinError.h"

namespace fs = std::filesystem;
namespace win = Zarvena::win;
using namespace zv::pki;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The named test PKI file's contents, as bytes.
Bytes fileBytes(const std::string& name) {
    const std::string s = TestPki::read(name);
    return Bytes(s.begin(), s.end());
}

// The fixed seed 42 makes every call with the same n return the same bytes. Each generator output
// keeps only its low 8 bits.
Bytes randomBytes(std::size_t n) {
    std::mt19937 gen(42);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen());
    return b;
}

class CadesTest : public ::testing::Test {
protected:
    // One scratch directory per process id. OPENSSL_CONF is overwritten so that the commands run
    // through openssl() inherit the test PKI configuration.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zv-cades-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        setenv("OPENSSL_CONF", TestPki::opensslConf().c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writing the same name again replaces the file, so each cmsVerifies call reuses sig.der and
    // data.bin.
    fs::path write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    // A detached CAdES-BES signature over data, fed in 8 KiB chunks.
    Bytes signBes(const std::string& who, const Bytes& data) {
        const Certificate cert = Certificate::decode(fileBytes(who + ".cer"));
        // The key file is opened with an empty password.
        const PrivateKey key = KeyFile::load(TestPki::path(who + ".key.pem")).open(u"");
        // The digest OID is chosen from the certificate's public key algorithm. A null result is
        // reported, but the test still goes on.
        const char* digest = gostDigestOid(cert.publicKeyAlgorithmOid());
        EXPECT_NE(digest, nullptr);
        cades::CadesBesEncoder encoder(cert.encoding(), key.get(), digest);
        // The last chunk takes whatever is left: 100000 bytes give 12 full chunks and one of 1696.
        for (std::size_t off = 0; off < data.size(); off += 8192)
            encoder.update(std::span(data).subspan(off, std::min<std::size_t>(8192, data.size() - off)));
        return encoder.finish();
    }

    // Output goes to openssl.log in dir_. The result is std::system's status, which the callers
    // treat as success only when it is 0.
    int openssl(const std::string& args) {
        const std::string cmd = "openssl " + args + " >" + (dir_ / "openssl.log").string() + " 2>&1";
        return std::system(cmd.c_str());
    }

    // Verifies a detached signature against the content file and the test CA chain. -binary keeps
    // the content free of MIME line-ending changes, and -purpose any lifts certificate purpose
    // checks.
    bool cmsVerifies(const Bytes& signature, const Bytes& data) {
        const fs::path sig = write("sig.der", signature);
        const fs::path content = write("data.bin", data);
        return openssl("cms -verify -binary -inform DER -in " + sig.string() + " -content " + content.string() +
                       " -CAfile " + TestPki::path("ca-chain.pem").string() + " -purpose any -out /dev/null") == 0;
    }

    // The URL comes from TestPki::url for the given key, with a 3 s connect timeout and a 10 s
    // total timeout.
    tsp::TspService service(const std::string& key) {
        tsp::TspService s;
        s.url = TestPki::url(key);
        s.connectTimeout = std::chrono::milliseconds(3000);
        s.totalTimeout = std::chrono::milliseconds(10000);
        return s;
    }
    // The first list holds root.cer and the second holds ca.cer.
    tsp::TspTrust trust() { return {{fileBytes("root.cer")}, {fileBytes("ca.cer")}}; }

    fs::path dir_;
};

class CadesBesPerAlgorithm : public CadesTest, public ::testing::WithParamInterface<const char*> {};

}  // namespace

TEST_P(CadesBesPerAlgorithm, OpensslVerifiesAndAChangedByteDoesNot) {
    Bytes data = randomBytes(100000);
    const Bytes sig = signBes(GetParam(), data);
    EXPECT_TRUE(cmsVerifies(sig, data));

    // The four signed attributes must be present, with a content type recorded but no embedded
    // content, which makes the signature detached.
    auto cms = cades::decodeCms(sig);
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0);
    for (int nid :
         {NID_pkcs9_contentType, NID_pkcs9_messageDigest, NID_pkcs9_signingTime, NID_id_smime_aa_signingCertificateV2})
        EXPECT_GE(CMS_signed_get_attr_by_NID(si, nid, -1), 0) << OBJ_nid2sn(nid);
    EXPECT_EQ(CMS_get0_eContentType(cms.get()) != nullptr, true);
    EXPECT_EQ(CMS_get0_content(cms.get()) == nullptr || *CMS_get0_content(cms.get()) == nullptr, true);

    // Two signatures of the same data differ (GOST signatures are randomised).
    EXPECT_NE(signBes(GetParam(), data), sig);

    // One bit of byte 5000 is flipped after signing, so the old signature must no longer verify.
    data[5000] ^= 1;
    EXPECT_FALSE(cmsVerifies(sig, data));
}

// Each parameter is the file stem of a certificate and key pair, one per GOST key kind.
INSTANTIATE_TEST_SUITE_P(Gost, CadesBesPerAlgorithm, ::testing::Values("ee-2001", "ee-2012-256", "ee-2012-512"));

TEST_F(CadesTest, TimeStampCoversTheSignatureValue) {
    const Bytes data = randomBytes(20000);
    const Bytes bes = signBes("ee-2012-512", data);
    const Bytes t = cades::addSignatureTimeStamp(bes, service("ZV_TSA_URL"), trust());
    EXPECT_TRUE(cmsVerifies(t, data));

    auto cms = cades::decodeCms(t);
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0);
    const int index = CMS_unsigned_get_attr_by_NID(si, NID_id_smime_aa_timeStampToken, -1);
    ASSERT_GE(index, 0);
    ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(si, index), 0);
    ASSERT_EQ(ASN1_TYPE_get(value), V_ASN1_SEQUENCE);
    // The token is the DER body of the attribute's SEQUENCE value.
    const Bytes token(value->value.sequence->data, value->value.sequence->data + value->value.sequence->length);
    const ASN1_OCTET_STRING* sv = CMS_SignerInfo_get0_signature(si);
    const Bytes signatureValue(sv->data, sv->data + sv->length);

    const fs::path tokenFile = write("token.der", token);
    const fs::path svFile = write("sv.bin", signatureValue);
    // openssl ts -verify is given the signature value as -data, so it passes only if the token's
    // imprint was computed over those bytes and not over the document data.
    EXPECT_EQ(openssl("ts -verify -token_in -in " + tokenFile.string() + " -data " + svFile.string() + " -CAfile " +
                      TestPki::path("ca-chain.pem").string()),
              0);
}

TEST_F(CadesTest, TimeStampFailuresAreDistinct) {
    const Bytes bes = signBes("ee-2012-256", randomBytes(1000));
    struct Case {
        const char* urlKey;
        bool auth;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"ZV_TSA_FAIL_URL", false, win::TSP_E_HTTP_STATUS},
        {"ZV_TSA_REJECT_URL", false, win::TSP_E_STATUS_REJECTED},
        {"ZV_TSA_WRONG_URL", false, win::TSP_E_IMPRINT_MISMATCH},
        {"ZV_TSA_AUTH_URL", false, win::TSP_E_AUTH},
    };
    // Each misbehaving service must throw CadesError with its own code rather than return a
    // signature.
    for (const Case& c : cases) {
        try {
            cades::addSignatureTimeStamp(bes, service(c.urlKey), trust());
            ADD_FAILURE() << c.urlKey << " gave a signature";
        } catch (const cades::CadesError& e) {
            EXPECT_EQ(e.code(), c.code) << c.urlKey << ": " << e.what();
        }
    }

    tsp::TspService dead = service("ZV_TSA_URL");
    // The dead URL's file may end in line breaks, which are stripped before "/tsa" is appended.
    dead.url = TestPki::read("dead-url.txt");
    while (!dead.url.empty() && (dead.url.back() == '\n' || dead.url.back() == '\r')) dead.url.pop_back();
    dead.url += "/tsa";
    try {
        cades::addSignatureTimeStamp(bes, dead, trust());
        ADD_FAILURE() << "a dead service gave a signature";
    } catch (const cades::CadesError& e) {
        EXPECT_EQ(e.code(), win::TSP_E_CONNECT) << e.what();
    }

    // A token from a service whose chain we do not trust is refused.
    try {
        // With an empty trust set, the token's signer chain cannot be anchored, so the token must
        // be refused.
        cades::addSignatureTimeStamp(bes, service("ZV_TSA_URL"), tsp::TspTrust{});
        ADD_FAILURE() << "an untrusted token was used";
    } catch (const cades::CadesError& e) {
        EXPECT_EQ(e.code(), win::TSP_E_BAD_SIGNATURE) << e.what();
    }
}

TEST_F(CadesTest, TimeStampWithBasicAuthentication) {
    const Bytes data = randomBytes(1000);
    const Bytes bes = signBes("ee-2012-256", data);
    tsp::TspService s = service("ZV_TSA_AUTH_URL");
    s.useAuthentication = true;
    s.user = "tsauser";
    // The password file's trailing '\n' characters are stripped; '\r' is left in place.
    s.password = TestPki::read("tsa-pass.txt");
    while (!s.password.empty() && s.password.back() == '\n') s.password.pop_back();
    EXPECT_TRUE(cmsVerifies(cades::addSignatureTimeStamp(bes, s, trust()), data));
}
