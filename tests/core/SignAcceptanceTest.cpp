// Every GOST algorithm in every CAdES form, signed through IPdfCore in 8 KiB
// chunks and cross-checked with the openssl command line; the X Long Type 1
// attributes taken apart and checked against the test PKI.

#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <tuple>

#include "SignTestSupport.h"

namespace signtest {
namespace {

// who names the test PKI identity to install; digestOid is the dotted digest OID the signer info
// must carry for that key.
struct Algorithm {
    const char* who;
    const char* digestOid;
};

// The Combine below runs each of these keys in every form.
const Algorithm kAlgorithms[] = {
    {"ee-2001", "1.2.643.2.2.9"},
    {"ee-2012-256", "1.2.643.7.1.1.2.2"},
    {"ee-2012-512", "1.2.643.7.1.1.2.3"},
};

// The unsigned attributes each form carries, in order.
const std::vector<std::string>& expectedAttributes(std::int32_t form) {
    // BES carries no unsigned attributes.
    static const std::vector<std::string> bes;
    // T carries only the signature time stamp.
    static const std::vector<std::string> t{"1.2.840.113549.1.9.16.2.14"};
    static const std::vector<std::string> xlong{
        "1.2.840.113549.1.9.16.2.14",  // signature time stamp
        "1.2.840.113549.1.9.16.2.21",  // complete certificate references
        "1.2.840.113549.1.9.16.2.22",  // complete revocation references
        "1.2.840.113549.1.9.16.2.23",  // certificate values
        "1.2.840.113549.1.9.16.2.24",  // revocation values
        "1.2.840.113549.1.9.16.2.25",  // CAdES-C time stamp
    };
    // 93 selects the X Long list and 5 the T list; any other code is treated as BES here, and the
    // suite only passes 1, 5 and 93.
    return form == 93 ? xlong : form == 5 ? t : bes;
}

// Encodes a dotted OID to DER, tag and length included, to compare with the content of an
// AlgorithmIdentifier; the 1 makes OBJ_txt2obj accept the numeric form only.
Bytes oidDer(const std::string& oid) {
    ASN1_OBJECT* obj = OBJ_txt2obj(oid.c_str(), 1);
    unsigned char* der = nullptr;
    const int len = i2d_ASN1_OBJECT(obj, &der);
    // The length is negative or zero when encoding fails; clamping it to zero gives an empty
    // result.
    Bytes out(der, der + (len > 0 ? len : 0));
    OPENSSL_free(der);
    ASN1_OBJECT_free(obj);
    return out;
}

// The imprint of an RFC 3161 token.
Bytes tokenImprint(const Bytes& token) {
    const unsigned char* p = token.data();
    PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(token.size()));
    TS_TST_INFO* info = p7 != nullptr ? PKCS7_to_TS_TST_INFO(p7) : nullptr;
    Bytes out;
    if (info != nullptr) {
        const ASN1_OCTET_STRING* msg = TS_MSG_IMPRINT_get_msg(TS_TST_INFO_get_msg_imprint(info));
        out.assign(msg->data, msg->data + msg->length);
    }
    TS_TST_INFO_free(info);
    PKCS7_free(p7);
    return out;
}

struct IssuerSerial {
    Bytes issuer;
    Bytes serial;
};

// Returns the DER of a certificate's issuer Name and of its serial INTEGER, each with tag and
// length, to match the parts of an IssuerSerial; an undecodable certificate gives two empty parts.
IssuerSerial issuerSerialOf(const Bytes& certificate) {
    const unsigned char* p = certificate.data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(certificate.size()));
    IssuerSerial out;
    if (x == nullptr) return out;
    unsigned char* der = nullptr;
    int len = i2d_X509_NAME(X509_get_issuer_name(x), &der);
    out.issuer.assign(der, der + len);
    OPENSSL_free(der);
    // Reset so that i2d allocates a fresh buffer for the serial instead of writing into the one
    // just freed.
    der = nullptr;
    len = i2d_ASN1_INTEGER(X509_get0_serialNumber(x), &der);
    out.serial.assign(der, der + len);
    OPENSSL_free(der);
    X509_free(x);
    return out;
}

// OtherHashAlgAndValue ::= SEQUENCE { AlgorithmIdentifier (no parameters), OCTET STRING }
void expectOtherHash(const Tlv& otherHash, const std::string& digestOid, const Bytes& over, const char* what) {
    const auto parts = elements(otherHash.content);
    ASSERT_EQ(parts.size(), 2u) << what;
    // The AlgorithmIdentifier content equals the bare OID's DER only when no parameters follow it.
    EXPECT_EQ(parts[0].content, oidDer(digestOid)) << what << ": the signer's digest, no parameters";
    // 0x04 is the OCTET STRING tag.
    EXPECT_EQ(parts[1].tag, 0x04) << what;
    EXPECT_EQ(parts[1].content, digest(digestOid, over)) << what;
}

// Parameters are a key algorithm and a form code; checkXLong runs only for form 93.
class SignForms : public SignSandbox, public ::testing::WithParamInterface<std::tuple<Algorithm, std::int32_t>> {
protected:
    void checkXLong(CMS_ContentInfo* cms, const std::string& digestOid);
};

void SignForms::checkXLong(CMS_ContentInfo* cms, const std::string& digestOid) {
    const auto attrs = unsignedAttributes(cms);
    // The order is the one expectedAttributes lists: 1 certificate references, 2 revocation
    // references, 3 certificate values, 4 revocation values, 5 the CAdES-C time stamp.
    ASSERT_EQ(attrs.size(), 6u);
    const Bytes caCert = pkiBytes("ca.cer");
    const Bytes rootCert = pkiBytes("root.cer");

    // Certificate values: the path without the signer, issuer first.
    const auto values = elements(element(attrs[3].second).content);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].whole, caCert);
    EXPECT_EQ(values[1].whole, rootCert);

    // Certificate references: one OtherCertID per value, same order.
    const auto refs = elements(element(attrs[1].second).content);
    ASSERT_EQ(refs.size(), 2u);
    // Reference i is checked against values[i], so references and values must be in the same
    // order.
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const auto certId = elements(refs[i].content);
        ASSERT_EQ(certId.size(), 2u);
        expectOtherHash(certId[0], digestOid, values[i].whole, "certificate hash");
        const auto issuerSerial = elements(certId[1].content);
        ASSERT_EQ(issuerSerial.size(), 2u);
        const IssuerSerial expected = issuerSerialOf(values[i].whole);
        const auto generalNames = elements(issuerSerial[0].content);
        ASSERT_EQ(generalNames.size(), 1u);
        // 0xA4 is the context tag [4], the directoryName choice of GeneralName.
        EXPECT_EQ(generalNames[0].tag, 0xA4) << "directoryName";
        EXPECT_EQ(generalNames[0].content, expected.issuer);
        // The serial is compared whole, tag and length included, as issuerSerialOf returns it.
        EXPECT_EQ(issuerSerial[1].whole, expected.serial);
    }

    // Revocation values: the CA's CRL (from the root) and the signer's OCSP answer.
    const auto revocationValues = elements(element(attrs[4].second).content);
    ASSERT_EQ(revocationValues.size(), 2u);
    // [0] carries the CRLs and [1] the OCSP values, each wrapped once more around its list.
    ASSERT_EQ(revocationValues[0].tag, 0xA0);
    ASSERT_EQ(revocationValues[1].tag, 0xA1);
    const auto crls = elements(element(revocationValues[0].content).content);
    const auto basics = elements(element(revocationValues[1].content).content);
    ASSERT_EQ(crls.size(), 1u);
    ASSERT_EQ(basics.size(), 1u);
    // The CRL is the root's, the one covering the CA certificate.
    EXPECT_EQ(crls[0].whole, pkiBytes("root.crl"));

    // Revocation references: the signer (OCSP) first, then the CA (CRL).
    const auto revocationRefs = elements(element(attrs[2].second).content);
    ASSERT_EQ(revocationRefs.size(), 2u);
    const auto signerRef = elements(revocationRefs[0].content);
    ASSERT_EQ(signerRef.size(), 1u);
    ASSERT_EQ(signerRef[0].tag, 0xA1) << "ocspids";
    const auto responses = elements(element(element(signerRef[0].content).content).content);
    ASSERT_EQ(responses.size(), 1u);
    const auto responseId = elements(responses[0].content);
    ASSERT_EQ(responseId.size(), 2u);
    expectOtherHash(responseId[1], digestOid, basics[0].whole, "OCSP response hash");
    // OcspIdentifier: the responder id and producedAt as the response has them.
    auto tbs = elements(element(basics[0].whole).content)[0];
    auto tbsFields = elements(tbs.content);
    // An explicit [0] version, when present, comes before responderID; dropping it leaves the
    // responder id at index 0 and producedAt at index 1.
    if (!tbsFields.empty() && tbsFields[0].tag == 0xA0) tbsFields.erase(tbsFields.begin());
    const auto identifier = elements(responseId[0].content);
    ASSERT_EQ(identifier.size(), 2u);
    EXPECT_EQ(identifier[0].whole, tbsFields[0].whole);
    // 0x18 is GeneralizedTime, the type of producedAt.
    EXPECT_EQ(identifier[1].tag, 0x18);
    EXPECT_EQ(identifier[1].whole, tbsFields[1].whole);

    const auto caRef = elements(revocationRefs[1].content);
    ASSERT_EQ(caRef.size(), 1u);
    ASSERT_EQ(caRef[0].tag, 0xA0) << "crlids";
    const auto validated = elements(element(element(caRef[0].content).content).content);
    ASSERT_EQ(validated.size(), 1u);
    const auto crlId = elements(validated[0].content);
    ASSERT_EQ(crlId.size(), 2u);
    expectOtherHash(crlId[0], digestOid, crls[0].whole, "CRL hash");
    const auto crlIdentifier = elements(crlId[1].content);
    ASSERT_EQ(crlIdentifier.size(), 2u);
    // A CRL issued by the root names the root as its issuer, which is also the CA certificate's
    // issuer.
    EXPECT_EQ(crlIdentifier[0].whole, issuerSerialOf(caCert).issuer) << "the CRL's issuer is the CA's issuer";
    EXPECT_EQ(crlIdentifier[1].tag, 0x17) << "UTCTime";

    // CAdES-C time stamp over the signature value, the signature time stamp
    // and the two reference attributes (each whole).
    const Bytes covered = concat({signatureValue(cms), unsignedAttributeDer(cms, 0), unsignedAttributeDer(cms, 1),
                                  unsignedAttributeDer(cms, 2)});
    // Unsigned attribute 0 is the signature time stamp, and 1 and 2 are the reference attributes,
    // each as its full DER; the token's imprint must be the signer's digest of that concatenation,
    // and the token must verify over it.
    EXPECT_EQ(tokenImprint(attrs[5].second), digest(digestOid, covered));
    EXPECT_TRUE(tokenVerifies(attrs[5].second, covered));
}

}  // namespace

TEST_P(SignForms, OpensslAcceptsTheSignatureAndItsTimeStamps) {
    const auto& [algorithm, form] = GetParam();
    installTrust();
    installMine(algorithm.who);
    // 100123 bytes make twelve full 8 KiB chunks plus a last chunk of 1819 bytes.
    const Bytes data = randomBytes(100000 + 123);

    const Signed s = sign(handleOf(algorithm.who), form, data, timeStampOptions(TestPki::url("ZV_TSA_URL")));
    ASSERT_EQ(s.result, 0u);
    ASSERT_EQ(s.messageCode, 0);
    const Bytes signature = s.signature.bytes();
    EXPECT_TRUE(cmsVerifies(signature, data));

    const CmsPtr cms = decodeCms(signature);
    ASSERT_TRUE(cms);
    EXPECT_EQ(signerDigestOid(cms.get()), algorithm.digestOid);
    const auto attrs = unsignedAttributes(cms.get());
    std::vector<std::string> types;
    // Only the attribute types are compared here, and in order.
    for (const auto& [type, value] : attrs) types.push_back(type);
    EXPECT_EQ(types, expectedAttributes(form));

    // Forms 5 and 93 both begin with the signature time stamp, whose imprint is the digest of the
    // signature value.
    if (form != 1) {
        const Bytes& token = attrs.at(0).second;
        EXPECT_EQ(tokenImprint(token), digest(algorithm.digestOid, signatureValue(cms.get())));
        EXPECT_TRUE(tokenVerifies(token, signatureValue(cms.get())));
    }
    if (form == 93) checkXLong(cms.get(), algorithm.digestOid);
}

INSTANTIATE_TEST_SUITE_P(Gost, SignForms,
                         ::testing::Combine(::testing::ValuesIn(kAlgorithms), ::testing::Values(1, 5, 93)),
                         [](const ::testing::TestParamInfo<SignForms::ParamType>& param) {
                             // Test names allow only letters, digits and underscores, so hyphens
                             // become underscores: ee-2012-256 with form 5 gives
                             // ee_2012_256_form5.
                             std::string name = std::get<0>(param.param).who;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name + "_form" + std::to_string(std::get<1>(param.param));
                         });

}  // namespace signtest
