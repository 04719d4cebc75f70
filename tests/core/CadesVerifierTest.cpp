// The CAdES component's decoding side on its own: the time-stamp token
// object, the checks behind each status number, and the X Long Type 1
// references against their values.

#include <openssl/ess.h>
#include <openssl/evp.h>

#include "VerifyTestSupport.h"
#include "pki/cades/CadesError.h"
#include "pki/cades/CadesVerifier.h"
#include "pki/cades/TimeStampToken.h"
#include "pki/chain/TrustStatus.h"
#include "zvlib/WinError.h"

namespace verifytest {
namespace {

namespace win = Zarvena::win;
using namespace zv::pki;
using namespace zv::pki::cades;

// Verifies against a fixed chain engine built from root.cer and ca.cer, together with the
// time-stamp authority trust from the test support.
class CadesVerifierTest : public VerifySandbox {
protected:
    static ChainEngine chains() {
        return ChainEngine({X509Ref::fromDer(pkiBytes("root.cer"))}, {X509Ref::fromDer(pkiBytes("ca.cer"))});
    }

    // The whole detached content goes in one update before verify is called.
    static CadesVerification verified(const Bytes& message, const Bytes& data, int type) {
        CadesVerifier verifier(message);
        verifier.update(data);
        return verifier.verify(type, chains(), tspTrust());
    }

    // A CAdES-BES signature by ee-2012-256 whose signing-certificate-v2
    // attribute names `named`; without the signer's certificate on request.
    static Bytes signNaming(const std::string& named, const Bytes& data, bool withCertificate = true) {
        const X509Ref signer = X509Ref::fromDer(pkiBytes("ee-2012-256.cer"));
        const X509Ref other = X509Ref::fromDer(pkiBytes(named + ".cer"));
        const PrivateKey key = KeyFile::load(TestPki::path("ee-2012-256.key.pem")).open(u"");
        const EVP_MD* md = EVP_get_digestbyname("md_gost12_256");
        // CMS_PARTIAL leaves the structure open so the signer and its attribute can be added
        // before CMS_final computes the signature over the detached data.
        CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_PARTIAL | CMS_DETACHED | CMS_BINARY));
        CMS_SignerInfo* si =
            CMS_add1_signer(cms.get(), signer.get(), key.get(), md,
                            CMS_PARTIAL | CMS_BINARY | CMS_NOSMIMECAP | (withCertificate ? 0 : CMS_NOCERTS));
        EXPECT_NE(si, nullptr);
        // The attribute hashes `other` with the signing digest, so naming another certificate
        // gives a signature that is otherwise valid but whose attribute does not match its signer.
        ESS_SIGNING_CERT_V2* sc = OSSL_ESS_signing_cert_v2_new_init(md, other.get(), nullptr, 1);
        unsigned char* der = nullptr;
        const int len = i2d_ESS_SIGNING_CERT_V2(sc, &der);
        // The attribute takes its own copy of the DER, so the buffer and the structure are freed
        // right after.
        EXPECT_EQ(CMS_signed_add1_attr_by_NID(si, NID_id_smime_aa_signingCertificateV2, V_ASN1_SEQUENCE, der, len), 1);
        OPENSSL_free(der);
        ESS_SIGNING_CERT_V2_free(sc);
        BIO* in = BIO_new_mem_buf(data.data(), static_cast<int>(data.size()));
        EXPECT_EQ(CMS_final(cms.get(), in, nullptr, CMS_DETACHED | CMS_BINARY), 1);
        BIO_free(in);
        return encodeCms(cms.get());
    }
};

TEST_F(CadesVerifierTest, FormsAreTold) {
    const Bytes data = randomBytes(1000);
    struct Case {
        int form;
        bool bes, t, xlong;
    };
    // The forms nest: a form 93 signature also counts as 5 and 1, and a form 5 as 1 but not as 93.
    for (const Case c : {Case{1, true, false, false}, Case{5, true, true, false}, Case{93, true, true, true}}) {
        const CadesVerifier verifier(sign("ee-2012-256", c.form, data));
        EXPECT_EQ(verifier.isType(1), c.bes) << c.form;
        EXPECT_EQ(verifier.isType(5), c.t) << c.form;
        EXPECT_EQ(verifier.isType(93), c.xlong) << c.form;
    }
    // A plain CMS signature without CAdES attributes does not count even as form 1.
    const CadesVerifier plain(opensslSign("ee-2012-256", data));
    EXPECT_FALSE(plain.isType(1));
}

TEST_F(CadesVerifierTest, TimeStampTokenDescribesAndChecksItself) {
    const Bytes data = randomBytes(1000);
    const Bytes message = sign("ee-2012-512", 5, data);
    // The token is the value of the timeStampToken unsigned attribute; it was made while signing,
    // so its time lies within five minutes of now.
    const TimeStampToken token = TimeStampToken::import(unsignedValue(message, NID_id_smime_aa_timeStampToken));
    EXPECT_EQ(token.encoding(), unsignedValue(message, NID_id_smime_aa_timeStampToken));
    EXPECT_LT(std::abs(token.time().unixSeconds() - static_cast<std::int64_t>(std::time(nullptr))), 300);

    const TimeStampFields f = token.fields();
    EXPECT_FALSE(f.serialNumber.empty());
    EXPECT_FALSE(f.policy.empty());
    // The imprint uses the 512-bit GOST hash, 64 octets, to match the ee-2012-512 signer.
    EXPECT_EQ(f.imprintAlgorithm, "1.2.643.7.1.1.2.3");
    EXPECT_EQ(f.imprint.size(), 64u);
    EXPECT_FALSE(f.nonce.empty());
    const std::string text = token.description();
    for (const char* label : {"Serial number: ", "Time: ", "Policy: ", "TSA: ", "Imprint algorithm: ", "Imprint: ",
                              "Nonce: ", "Accuracy: "})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in\n" << text;

    CmsPtr cms = decodeCms(message);
    const ASN1_OCTET_STRING* sv = CMS_SignerInfo_get0_signature(signer0(cms.get()));
    const Bytes signatureValue(sv->data, sv->data + sv->length);
    const int nid = NID_id_GostR3411_2012_512;
    // The imprint covers the signature value, so checking it against the data or with the 256-bit
    // hash gives ImprintMismatch, and an empty trust gives Untrusted.
    EXPECT_EQ(token.check(nid, signatureValue, tspTrust()), TokenCheck::Valid);
    EXPECT_EQ(token.check(nid, data, tspTrust()), TokenCheck::ImprintMismatch);
    EXPECT_EQ(token.check(NID_id_GostR3411_2012_256, signatureValue, tspTrust()), TokenCheck::ImprintMismatch);
    EXPECT_EQ(token.check(nid, signatureValue, tsp::TspTrust{}), TokenCheck::Untrusted);
    // The token's own signature broken (its last octet is the signature value's).
    Bytes broken = token.encoding();
    broken.back() ^= 1;
    const TimeStampToken forged = TimeStampToken::import(broken);
    // A broken token signature is reported as BadSignature whatever the trust, so this verdict
    // outranks Untrusted.
    EXPECT_EQ(forged.check(nid, signatureValue, tspTrust()), TokenCheck::BadSignature);
    EXPECT_EQ(forged.check(nid, signatureValue, tsp::TspTrust{}), TokenCheck::BadSignature);

    // An empty buffer, an empty SEQUENCE and a whole CAdES message each fail import with
    // TSP_E_BAD_TOKEN.
    for (const Bytes& bad : {Bytes{}, Bytes{0x30, 0x00}, message}) {
        try {
            TimeStampToken::import(bad);
            ADD_FAILURE() << "imported " << bad.size() << " bytes";
        } catch (const CadesError& e) {
            EXPECT_EQ(e.code(), win::TSP_E_BAD_TOKEN);
        }
    }
}

TEST_F(CadesVerifierTest, StatusesAreEarned) {
    const Bytes data = randomBytes(4000);
    // other differs from data in one bit of its first byte, enough to invalidate the signature.
    Bytes other = data;
    other[0] ^= 1;
    const Bytes bes = sign("ee-2012-256", 1, data);

    CadesVerification v = verified(bes, data, 1);
    EXPECT_EQ(v.status, CadesSuccess) << v.detail;
    EXPECT_EQ(v.signerCertificate, pkiBytes("ee-2012-256.cer"));
    EXPECT_EQ(verified(bes, other, 1).status, CadesSignatureInvalid);
    // Asked for a form it does not have.
    EXPECT_EQ(verified(bes, data, 5).status, CadesAttributeInvalid);

    // Signing-certificate-v2 naming another certificate.
    v = verified(signNaming("ee-2001", data), data, 1);
    EXPECT_EQ(v.status, CadesAttributeInvalid) << v.detail;
    // The same construction naming the real signer succeeds, so the failure above comes from the
    // mismatch alone.
    EXPECT_EQ(verified(signNaming("ee-2012-256", data), data, 1).status, CadesSuccess);

    // Without its certificate in the message, only a matching candidate helps.
    const Bytes noCertificate = signNaming("ee-2012-256", data, false);
    CadesVerifier verifier(noCertificate);
    verifier.update(data);
    // With no candidate, or with one that is not the signer, the status stays
    // SignerCertificateMissing.
    EXPECT_EQ(verifier.verify(1, chains(), tspTrust()).status, CadesSignerCertificateMissing);
    EXPECT_EQ(verifier.verify(1, chains(), tspTrust(), pkiBytes("ee-2001.cer")).status, CadesSignerCertificateMissing);
    EXPECT_EQ(verifier.verify(1, chains(), tspTrust(), pkiBytes("ee-2012-256.cer")).status, CadesSuccess);
    // The same again: the running digest is not used up.
    EXPECT_EQ(verifier.verify(1, chains(), tspTrust(), pkiBytes("ee-2012-256.cer")).status, CadesSuccess);
    // verifySignature returns 0 on success and a Windows-style code otherwise; three arbitrary
    // bytes fail certificate decoding with CRYPT_E_ASN1_BADTAG.
    EXPECT_EQ(verifier.verifySignature(pkiBytes("ee-2012-256.cer")), 0u);
    EXPECT_EQ(verifier.verifySignature(Bytes{1, 2, 3}), win::CRYPT_E_ASN1_BADTAG);
}

TEST_F(CadesVerifierTest, XLongReferencesMustMatchTheirValues) {
    const Bytes data = randomBytes(2000);
    const Bytes x = sign("ee-2012-256", 93, data);
    CadesVerification v = verified(x, data, 93);
    ASSERT_EQ(v.status, CadesSuccess) << v.detail;

    // A certificate value that is not the referenced one.
    const Bytes wrongCertificate = [] {
        Bytes inner = pkiBytes("ee-2001.cer");
        // Wraps the certificate in a SEQUENCE with a two-octet long-form length (0x82), which
        // presumes its DER is between 256 and 65535 bytes long.
        Bytes seq{0x30, 0x82, static_cast<std::uint8_t>(inner.size() >> 8), static_cast<std::uint8_t>(inner.size())};
        seq.insert(seq.end(), inner.begin(), inner.end());
        return seq;
    }();
    // The certificate value no longer matches its reference, so the X Long Type 1 check fails as
    // an attribute fault.
    v = verified(withUnsigned(x, NID_id_smime_aa_ets_certValues, wrongCertificate), data, 93);
    EXPECT_EQ(v.status, CadesAttributeInvalid) << v.detail;

    // An authority nobody trusts: 9, but only for an otherwise intact signature.
    {
        CadesVerifier verifier(x);
        verifier.update(data);
        EXPECT_EQ(verifier.verify(93, chains(), tsp::TspTrust{}).status, CadesTimeStampUntrusted);
        CadesVerifier broken(withUnsigned(x, NID_id_smime_aa_ets_certValues, wrongCertificate));
        broken.update(data);
        // The attribute fault outranks the untrusted authority.
        EXPECT_EQ(broken.verify(93, chains(), tsp::TspTrust{}).status, CadesAttributeInvalid);
    }

    // No revocation values at all.
    v = verified(withUnsigned(x, NID_id_smime_aa_ets_revocationValues, Bytes{0x30, 0x00}), data, 93);
    // An empty SEQUENCE of revocation values leaves the revocation references with nothing to
    // match.
    EXPECT_EQ(v.status, CadesAttributeInvalid) << v.detail;

    // A CAdES-C time stamp over something else (the signature time stamp's token).
    v = verified(withUnsigned(x, NID_id_smime_aa_ets_escTimeStamp, unsignedValue(x, NID_id_smime_aa_timeStampToken)),
                 data, 93);
    // The copied token's imprint covers the signature value, so it does not match what the
    // escTimeStamp attribute is checked against.
    EXPECT_EQ(v.status, CadesAttributeInvalid) << v.detail;
}

// cadesStatusOfChain tests groups of trust bits in a fixed order: revocation, then untrusted root
// or partial chain, then time validity, then usage, then chain faults, then unknown revocation;
// revoked plus not time valid gives CadesRevoked because revocation is tested first.
TEST(CadesStatusOfChain, FirstMatchingGroupDecides) {
    struct Case {
        std::uint32_t bits;
        std::int32_t status;
    };
    const Case cases[] = {
        {TrustNoError, CadesSuccess},
        {TrustIsRevoked | TrustIsNotTimeValid, CadesRevoked},
        {TrustIsUntrustedRoot | TrustRevocationStatusUnknown, CadesUntrustedChain},
        {TrustIsPartialChain | TrustRevocationStatusUnknown, CadesUntrustedChain},
        {TrustIsNotTimeValid | TrustRevocationStatusUnknown, CadesNotTimeValid},
        {TrustIsNotTimeNested, CadesNotTimeValid},
        {TrustIsNotValidForUsage, CadesNotValidForUsage},
        {TrustInvalidExtension, CadesNotValidForUsage},
        {TrustIsNotSignatureValid, CadesChainInvalid},
        {TrustInvalidBasicConstraints | TrustIsOfflineRevocation, CadesChainInvalid},
        {TrustRevocationStatusUnknown, CadesRevocationUnknown},
        {TrustRevocationStatusUnknown | TrustIsOfflineRevocation, CadesRevocationUnknown},
    };
    // The bits are printed in hex to name the failing case.
    for (const Case& c : cases) EXPECT_EQ(cadesStatusOfChain(c.bits), c.status) << std::hex << c.bits;
}

}  // namespace
}  // namespace verifytest
