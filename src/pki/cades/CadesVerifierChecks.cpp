/*
 * Helpers that read DER elements through der::DerReader and compare them with OpenSSL
 * certificates. algorithmNid and readOtherHash decode hash references, digestOf and hashMatches
 * recompute the digests, and the encoders give the DER bytes that the comparisons need.
 * issuerSerialNames and signingCertificateNames decide whether an element or attribute names a
 * given certificate. Failures come back as false, empty or NID_undef rather than exceptions, and
 * the OpenSSL error queue is cleared on those paths.
 */
#include "pki/cades/CadesVerifierChecks.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <climits>
#include <cstring>

#include "pki/cades/CmsHandles.h"

namespace zv::pki::cades {
namespace {

constexpr std::uint8_t kTagInteger = 0x02;
constexpr std::uint8_t kTagOctetString = 0x04;
constexpr std::uint8_t kTagOid = 0x06;
constexpr std::uint8_t kTagSequence = 0x30;
constexpr std::uint8_t kTagDirectoryName = 0xA4;  // [4] EXPLICIT Name

bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// With a null output pointer, the i2d call allocates the buffer. OpenSslBuffer frees it once it
// has been copied. A null object or a non-positive length gives empty bytes.
template <class Encode, class T>
Bytes encode(Encode i2d, T* object) {
    unsigned char* der = nullptr;
    const int length = object != nullptr ? i2d(object, &der) : -1;
    if (length <= 0) {
        ERR_clear_error();
        return {};
    }
    const OpenSslBuffer owned(der);
    return Bytes(der, der + length);
}

// One ESSCertID(v2): its hash matches the certificate, and its IssuerSerial
// (when present) names it.
bool essCertIdNames(const der::Tlv& id, bool v2, X509* cert, std::string& detail) {
    // A v1 ID always uses SHA-1. A v2 ID uses SHA-256 unless an AlgorithmIdentifier SEQUENCE comes
    // first.
    der::DerReader fields(id.content);
    int nid = v2 ? NID_sha256 : NID_sha1;
    if (v2 && fields.peekTag() == kTagSequence) {
        const auto algorithm = fields.next();
        // An unknown algorithm gives NID_undef. digestOf then returns empty, so the hash check
        // fails with "names another certificate".
        nid = algorithmNid(*algorithm);
    }
    const auto hash = fields.nextIf(kTagOctetString);
    if (!hash) {
        detail = "the signing-certificate attribute is malformed";
        return false;
    }
    if (!hashMatches({nid, hash->content}, certificateDer(cert))) {
        detail = "the signing-certificate attribute names another certificate";
        return false;
    }
    // IssuerSerial is optional, and a hash match alone is enough when it is absent.
    if (const auto issuerSerial = fields.nextIf(kTagSequence)) {
        if (!issuerSerialNames(*issuerSerial, cert)) {
            detail = "the signing-certificate attribute names another issuer or serial number";
            return false;
        }
    }
    return true;
}

}  // namespace

int algorithmNid(const der::Tlv& algorithmIdentifier) {
    if (algorithmIdentifier.tag != kTagSequence) return NID_undef;
    const auto oid = der::DerReader(algorithmIdentifier.content).nextIf(kTagOid);
    if (!oid) return NID_undef;
    // The whole OID TLV is passed, since d2i_ASN1_OBJECT expects its tag and length as well.
    const unsigned char* p = oid->whole.data();
    Asn1ObjectPtr object(d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(oid->whole.size())));
    if (!object) {
        ERR_clear_error();
        return NID_undef;
    }
    return OBJ_obj2nid(object.get());
}

std::optional<OtherHash> readOtherHash(const der::Tlv& element) {
    // A bare OCTET STRING is the sha1Hash choice, so its algorithm is fixed at SHA-1.
    if (element.tag == kTagOctetString) return OtherHash{NID_sha1, element.content};
    if (element.tag != kTagSequence) return std::nullopt;
    der::DerReader fields(element.content);
    const auto algorithm = fields.nextIf(kTagSequence);
    const auto value = fields.nextIf(kTagOctetString);
    if (!algorithm || !value) return std::nullopt;
    return OtherHash{algorithmNid(*algorithm), value->content};
}

Bytes digestOf(int nid, std::span<const std::uint8_t> data) {
    const EVP_MD* md = nid != NID_undef ? EVP_get_digestbynid(nid) : nullptr;
    if (md == nullptr) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, md, nullptr) != 1) {
        ERR_clear_error();
        return {};
    }
    return Bytes(digest, digest + size);
}

bool hashMatches(const OtherHash& hash, std::span<const std::uint8_t> data) {
    const Bytes digest = digestOf(hash.digestNid, data);
    // An empty digest from an unknown algorithm never matches, even against an empty hash value.
    return !digest.empty() && same(digest, hash.value);
}

Bytes certificateDer(X509* cert) { return encode(i2d_X509, cert); }
Bytes issuerDer(X509* cert) { return encode(i2d_X509_NAME, X509_get_issuer_name(cert)); }
Bytes serialDer(X509* cert) { return encode(i2d_ASN1_INTEGER, X509_get0_serialNumber(cert)); }

bool issuerSerialNames(const der::Tlv& issuerSerial, X509* cert) {
    if (issuerSerial.tag != kTagSequence) return false;
    der::DerReader fields(issuerSerial.content);
    const auto names = fields.nextIf(kTagSequence);
    const auto serial = fields.nextIf(kTagInteger);
    // The serial is compared as the whole INTEGER TLV, including tag and length, against the
    // certificate's encoding.
    if (!names || !serial || !same(serial->whole, serialDer(cert))) return false;
    const Bytes issuer = issuerDer(cert);
    der::DerReader generalNames(names->content);
    // Only [4] directoryName entries are compared; other GeneralName kinds are skipped. The issuer
    // must equal one entry's content byte for byte.
    while (const auto name = generalNames.next()) {
        if (name->tag == kTagDirectoryName && same(name->content, issuer)) return true;
    }
    return false;
}

bool signingCertificateNames(CMS_SignerInfo* si, X509* cert, std::string& detail) {
    bool v2 = true;
    auto* value = static_cast<ASN1_STRING*>(
        CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(NID_id_smime_aa_signingCertificateV2), -3, V_ASN1_SEQUENCE));
    // v1 is consulted only when no single-valued v2 attribute was found; lastpos -3 rejects
    // duplicates.
    if (value == nullptr) {
        v2 = false;
        value = static_cast<ASN1_STRING*>(
            CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(NID_id_smime_aa_signingCertificate), -3, V_ASN1_SEQUENCE));
    }
    ERR_clear_error();
    if (value == nullptr) {
        detail = "the signature has no single signing-certificate attribute";
        return false;
    }
    const std::span<const std::uint8_t> bytes(ASN1_STRING_get0_data(value),
                                              static_cast<std::size_t>(ASN1_STRING_length(value)));
    const auto attribute = der::DerReader::read(bytes);
    const auto certs = attribute && attribute->tag == kTagSequence
                           ? der::DerReader(attribute->content).nextIf(kTagSequence)
                           : std::nullopt;
    // Only the first ESSCertID is checked. An empty certs list leaves first empty and counts as
    // malformed.
    const auto first = certs ? der::DerReader(certs->content).nextIf(kTagSequence) : std::nullopt;
    if (!first) {
        detail = "the signing-certificate attribute is malformed";
        return false;
    }
    return essCertIdNames(*first, v2, cert, detail);
}

}  // namespace zv::pki::cades
