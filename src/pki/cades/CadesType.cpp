/*
 * Classifies a CMS signer by the attributes it carries and reads its unsigned attributes out as
 * DER. Each check builds on the previous one. BES needs content-type, message-digest and a
 * signing-certificate attribute of either version. T adds a signature time stamp. The X-Long type
 * 1 check adds certificate and revocation refs, certificate and revocation values, and the escape
 * time stamp.
 */
#include "pki/cades/CadesType.h"

#include <openssl/x509.h>

#include "pki/cades/CadesError.h"
#include "pki/cades/CmsHandles.h"
#include "zvlib/WinError.h"

namespace zv::pki::cades {
namespace {

namespace win = Zarvena::win;

// Position -1 starts the search at the first attribute; any match at index 0 or above counts.
bool hasSigned(CMS_SignerInfo* si, int nid) { return CMS_signed_get_attr_by_NID(si, nid, -1) >= 0; }
bool hasUnsigned(CMS_SignerInfo* si, int nid) { return CMS_unsigned_get_attr_by_NID(si, nid, -1) >= 0; }

bool isBes(CMS_SignerInfo* si) {
    return hasSigned(si, NID_pkcs9_contentType) && hasSigned(si, NID_pkcs9_messageDigest) &&
           (hasSigned(si, NID_id_smime_aa_signingCertificateV2) || hasSigned(si, NID_id_smime_aa_signingCertificate));
}

bool isT(CMS_SignerInfo* si) { return isBes(si) && hasUnsigned(si, NID_id_smime_aa_timeStampToken); }

bool isXLongType1(CMS_SignerInfo* si) {
    return isT(si) && hasUnsigned(si, NID_id_smime_aa_ets_CertificateRefs) &&
           hasUnsigned(si, NID_id_smime_aa_ets_RevocationRefs) && hasUnsigned(si, NID_id_smime_aa_ets_certValues) &&
           hasUnsigned(si, NID_id_smime_aa_ets_revocationValues) && hasUnsigned(si, NID_id_smime_aa_ets_escTimeStamp);
}

std::vector<std::uint8_t> sequenceBytes(const ASN1_TYPE* value) {
    // Values of any other ASN.1 type give an empty vector, which the callers treat as absent or
    // malformed.
    if (value == nullptr || ASN1_TYPE_get(value) != V_ASN1_SEQUENCE || value->value.sequence == nullptr) return {};
    const ASN1_STRING* s = value->value.sequence;
    return std::vector<std::uint8_t>(s->data, s->data + s->length);
}

}  // namespace

// Only codes 1, 5 and 93 select a check; any other type is reported as not present.
bool hasCadesType(CMS_SignerInfo* si, int type) {
    switch (type) {
        case 1:
            return isBes(si);
        case 5:
            return isT(si);
        case 93:
            return isXLongType1(si);
        default:
            return false;
    }
}

std::vector<std::vector<std::uint8_t>> signatureTimeStampTokens(CMS_SignerInfo* si) {
    std::vector<std::vector<std::uint8_t>> tokens;
    // Passing the last found index continues the search after it, so every time-stamp attribute is
    // visited, along with each value within it.
    for (int i = CMS_unsigned_get_attr_by_NID(si, NID_id_smime_aa_timeStampToken, -1); i >= 0;
         i = CMS_unsigned_get_attr_by_NID(si, NID_id_smime_aa_timeStampToken, i)) {
        X509_ATTRIBUTE* attribute = CMS_unsigned_get_attr(si, i);
        const int count = X509_ATTRIBUTE_count(attribute);
        for (int j = 0; j < count; ++j) {
            std::vector<std::uint8_t> token = sequenceBytes(X509_ATTRIBUTE_get0_type(attribute, j));
            // A single non-SEQUENCE value fails the whole call rather than being skipped.
            if (token.empty())
                throw CadesError(win::CRYPT_E_UNEXPECTED_ENCODING, "a signature time stamp is not a token");
            tokens.push_back(std::move(token));
        }
    }
    if (tokens.empty()) throw CadesError(win::CRYPT_E_NOT_FOUND, "the signature carries no time stamp");
    return tokens;
}

std::vector<std::uint8_t> unsignedAttributeValue(CMS_SignerInfo* si, int nid) {
    const int index = CMS_unsigned_get_attr_by_NID(si, nid, -1);
    if (index < 0) return {};
    X509_ATTRIBUTE* attribute = CMS_unsigned_get_attr(si, index);
    // An absent attribute, an attribute with no value, or a first value that is not a SEQUENCE all
    // give an empty vector; values after the first are ignored.
    if (X509_ATTRIBUTE_count(attribute) < 1) return {};
    return sequenceBytes(X509_ATTRIBUTE_get0_type(attribute, 0));
}

// Unlike unsignedAttributeValue, this encodes the first matching attribute whole, its type OID
// together with its set of values.
std::vector<std::uint8_t> unsignedAttributeDer(CMS_SignerInfo* si, int nid) {
    const int index = CMS_unsigned_get_attr_by_NID(si, nid, -1);
    if (index < 0) return {};
    unsigned char* der = nullptr;
    const int length = i2d_X509_ATTRIBUTE(CMS_unsigned_get_attr(si, index), &der);
    if (length <= 0) return {};
    const OpenSslBuffer owned(der);
    return std::vector<std::uint8_t>(der, der + length);
}

}  // namespace zv::pki::cades
