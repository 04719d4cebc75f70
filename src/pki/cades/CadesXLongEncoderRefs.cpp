/*
 * Builds the four CAdES-X Long Type 1 validation attributes from a validated chain. Certificate
 * references and values come from each path element after the signer. Revocation references and
 * values come from each element's CRL or OCSP data. The needed fields are read straight from DER
 * with DerReader and hashed with the caller's digest. Malformed input fails with NTE_BAD_DATA, and
 * a failed digest with NTE_FAIL.
 */
#include "pki/cades/CadesXLongEncoderRefs.h"

#include <openssl/evp.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "pki/cades/CadesError.h"
#include "pki/cades/CadesXLongEncoder.h"
#include "pki/cades/DerReader.h"
#include "zvlib/WinError.h"

namespace zv::pki::cades {
namespace {

namespace win = Zarvena::win;
using der::Bytes;
using der::DerReader;
using der::Tlv;

constexpr std::uint8_t kContext0 = 0xA0;
constexpr std::uint8_t kContext1 = 0xA1;
constexpr std::uint8_t kContext2 = 0xA2;
constexpr std::uint8_t kObjectId = 0x06;
constexpr std::uint8_t kEnumerated = 0x0A;
constexpr std::uint8_t kUtcTime = 0x17;
constexpr std::string_view kOidOcspBasic = "1.3.6.1.5.5.7.48.1.1";

[[noreturn]] void badData(const std::string& what) { throw CadesError(win::NTE_BAD_DATA, what); }

Tlv need(const std::optional<Tlv>& tlv, std::uint8_t tag, const char* what) {
    if (!tlv || tlv->tag != tag) badData(what);
    return *tlv;
}

// The whole of `bytes` is one element with this tag.
Tlv needWhole(std::span<const std::uint8_t> bytes, std::uint8_t tag, const char* what) {
    const Tlv tlv = need(DerReader::read(bytes), tag, what);
    if (tlv.whole.size() != bytes.size()) badData(what);
    return tlv;
}

Bytes otherHash(const EVP_MD* md, std::string_view digestOid, std::span<const std::uint8_t> bytes) {
    // The hash is built as a SEQUENCE of the digest's AlgorithmIdentifier and the digest as an
    // OCTET STRING.
    return der::sequence({der::algorithm(digestOid), der::octetString(digestOf(md, bytes))});
}

// IssuerSerial of a certificate, from the bytes of its own fields.
Bytes issuerSerial(std::span<const std::uint8_t> certificate) {
    const Tlv cert = needWhole(certificate, der::kSequence, "a path certificate does not parse");
    DerReader outer(cert.content);
    const Tlv tbs = need(outer.next(), der::kSequence, "a path certificate does not parse");
    DerReader fields(tbs.content);
    // The optional version is skipped when present; the serial is copied with its tag exactly as
    // encoded.
    fields.nextIf(kContext0);  // version
    const Tlv serial = need(fields.next(), der::kInteger, "a path certificate has no serial number");
    need(fields.next(), der::kSequence, "a path certificate has no signature algorithm");
    const Tlv issuer = need(fields.next(), der::kSequence, "a path certificate has no issuer");
    // The issuer Name becomes a directoryName, an explicit [4], inside a one-element GeneralNames.
    const Bytes generalNames = der::sequence({der::explicitTag(4, issuer.whole)});
    return der::sequence({generalNames, serial.whole});
}

// The BasicOCSPResponse inside an OCSPResponse:
//   OCSPResponse ::= SEQUENCE { responseStatus ENUMERATED, responseBytes [0] EXPLICIT ResponseBytes }
//   ResponseBytes ::= SEQUENCE { responseType OBJECT IDENTIFIER, response OCTET STRING }
std::span<const std::uint8_t> basicResponse(std::span<const std::uint8_t> ocspResponse) {
    const char* what = "the OCSP response does not parse";
    const Tlv response = needWhole(ocspResponse, der::kSequence, what);
    DerReader fields(response.content);
    need(fields.next(), kEnumerated, what);
    const Tlv tagged = need(fields.next(), kContext0, what);
    const Tlv responseBytes = needWhole(tagged.content, der::kSequence, what);
    DerReader inner(responseBytes.content);
    const Tlv type = need(inner.next(), kObjectId, what);
    const Bytes basicOid = der::oid(kOidOcspBasic);
    // The OID is compared as whole DER, tag and length included.
    if (!std::equal(type.whole.begin(), type.whole.end(), basicOid.begin(), basicOid.end()))
        badData("the OCSP response is not a basic response");
    const Tlv octets = need(inner.next(), der::kOctetString, what);
    // The OCTET STRING must hold exactly one SEQUENCE, which is the BasicOCSPResponse.
    needWhole(octets.content, der::kSequence, what);
    return octets.content;
}

// OcspIdentifier: the responder id and producedAt exactly as the response has them.
//   ResponseData ::= SEQUENCE { version [0] EXPLICIT OPTIONAL, responderID, producedAt, ... }
Bytes ocspIdentifier(std::span<const std::uint8_t> basic) {
    const char* what = "the OCSP response does not parse";
    const Tlv outer = needWhole(basic, der::kSequence, what);
    DerReader top(outer.content);
    const Tlv tbs = need(top.next(), der::kSequence, what);
    DerReader fields(tbs.content);
    fields.nextIf(kContext0);
    const std::optional<Tlv> responder = fields.next();
    // The responder is [1] byName or [2] byKey and is copied whole with its tag, like producedAt.
    if (!responder || (responder->tag != kContext1 && responder->tag != kContext2)) badData(what);
    const Tlv producedAt = need(fields.next(), der::kGeneralizedTime, what);
    return der::sequence({responder->whole, producedAt.whole});
}

// A CRL's thisUpdate as UTCTime (RFC 5280 uses GeneralizedTime from 2050 on).
Bytes utcTime(const Tlv& time) {
    if (time.tag == kUtcTime) return Bytes(time.whole.begin(), time.whole.end());
    const auto c = time.content;
    if (time.tag == der::kGeneralizedTime && c.size() == 15 && c[14] == 'Z' &&
        std::all_of(c.begin(), c.begin() + 14, [](std::uint8_t d) { return d >= '0' && d <= '9'; })) {
        const int year = (c[0] - '0') * 1000 + (c[1] - '0') * 100 + (c[2] - '0') * 10 + (c[3] - '0');
        if (year >= 1950 && year <= 2049) return der::tlv(kUtcTime, c.subspan(2));
    }
    badData("the CRL's issue time has no UTCTime form");
}

// CrlIdentifier from the CRL's own fields:
//   TBSCertList ::= SEQUENCE { version INTEGER OPTIONAL, signature, issuer Name, thisUpdate Time, ... }
Bytes crlIdentifier(std::span<const std::uint8_t> crl) {
    const char* what = "the CRL does not parse";
    const Tlv list = needWhole(crl, der::kSequence, what);
    DerReader top(list.content);
    const Tlv tbs = need(top.next(), der::kSequence, what);
    DerReader fields(tbs.content);
    // The optional version INTEGER is skipped, then the signature algorithm SEQUENCE is checked.
    // The resulting identifier carries only the issuer and the issue time.
    fields.nextIf(der::kInteger);
    need(fields.next(), der::kSequence, what);
    const Tlv issuer = need(fields.next(), der::kSequence, what);
    const std::optional<Tlv> thisUpdate = fields.next();
    if (!thisUpdate) badData(what);
    return der::sequence({issuer.whole, utcTime(*thisUpdate)});
}

// A linear search keeps values in first-seen order, so a CRL shared by two certificates is stored
// once while each certificate still gets its own reference.
void addDistinct(std::vector<Bytes>& values, std::span<const std::uint8_t> value) {
    const Bytes bytes(value.begin(), value.end());
    if (std::find(values.begin(), values.end(), bytes) == values.end()) values.push_back(bytes);
}

}  // namespace

Bytes digestOf(const EVP_MD* md, std::span<const std::uint8_t> bytes) {
    // The buffer is sized for the largest digest and then shrunk to the length EVP_Digest reports.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (md == nullptr || EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr) != 1)
        throw CadesError(win::NTE_FAIL, "the digest cannot be computed");
    out.resize(length);
    return out;
}

Bytes attribute(std::string_view oid, std::span<const std::uint8_t> value) {
    // The value must already be a single DER element; it becomes the only member of the
    // attribute's SET.
    return der::sequence({der::oid(oid), der::setOf({Bytes(value.begin(), value.end())})});
}

XLongValidationData xlongValidationData(const ChainResult& path, const EVP_MD* md, std::string_view digestOid) {
    std::vector<Bytes> certificateRefs;
    std::vector<Bytes> certificateValues;
    // Index 0 is the signer. Example: a path of signer, CA and root yields references to the CA
    // and then the root.
    for (std::size_t i = 1; i < path.elements.size(); ++i) {
        const ChainElement& element = path.elements[i];
        certificateRefs.push_back(der::sequence({otherHash(md, digestOid, element.der), issuerSerial(element.der)}));
        certificateValues.push_back(element.der);
    }

    std::vector<Bytes> revocationRefs;
    std::vector<Bytes> crlValues;
    std::vector<Bytes> ocspValues;
    // Every element is visited, but elements without CRL or OCSP data, such as the root here, add
    // no reference. Each reference holds a one-entry list.
    for (const ChainElement& element : path.elements) {
        if (element.revocationSource == RevocationSource::Crl) {
            const Bytes validated = der::sequence(
                {otherHash(md, digestOid, element.revocationData), crlIdentifier(element.revocationData)});
            const Bytes crlListId = der::sequence({der::sequenceOf({validated})});
            revocationRefs.push_back(der::sequence({der::explicitTag(0, crlListId)}));
            addDistinct(crlValues, element.revocationData);
        } else if (element.revocationSource == RevocationSource::Ocsp) {
            // Both the hash and the stored value use the BasicOCSPResponse, not its OCSPResponse
            // wrapper.
            const std::span<const std::uint8_t> basic = basicResponse(element.revocationData);
            const Bytes responseId = der::sequence({ocspIdentifier(basic), otherHash(md, digestOid, basic)});
            const Bytes ocspListId = der::sequence({der::sequenceOf({responseId})});
            revocationRefs.push_back(der::sequence({der::explicitTag(1, ocspListId)}));
            addDistinct(ocspValues, basic);
        }
    }

    // [0] CRLs and [1] OCSP responses are concatenated in that order and wrapped in a SEQUENCE
    // below. With neither present, the result is an empty SEQUENCE.
    Bytes revocationValues;
    if (!crlValues.empty()) revocationValues = der::explicitTag(0, der::sequenceOf(crlValues));
    if (!ocspValues.empty()) {
        const Bytes ocsp = der::explicitTag(1, der::sequenceOf(ocspValues));
        revocationValues.insert(revocationValues.end(), ocsp.begin(), ocsp.end());
    }

    XLongValidationData data;
    // Each field is a whole Attribute's DER; the two reference attributes are later covered by the
    // CAdES-C time stamp.
    data.certificateRefs = attribute(kOidCertificateRefs, der::sequenceOf(certificateRefs));
    data.revocationRefs = attribute(kOidRevocationRefs, der::sequenceOf(revocationRefs));
    data.certificateValues = attribute(kOidCertValues, der::sequenceOf(certificateValues));
    data.revocationValues = attribute(kOidRevocationValues, der::tlv(der::kSequence, revocationValues));
    return data;
}

}  // namespace zv::pki::cades
