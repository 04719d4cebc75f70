/*
 * Checks a signer's CAdES-X Long Type 1 attributes and collects what they carry for offline chain
 * building. readValues splits the certificate values and revocation values. The reference checks
 * require each certificate, CRL and OCSP reference to match a carried value, by hash or, for OCSP
 * without a hash, by responder and production time. checkEscTimeStamp verifies the CAdES-C time
 * stamp. Each failure is thrown as a local Failure that only checkXLong catches and turns into its
 * status and detail. The spans in Values view the attribute vectors held by checkXLong, so they
 * must not outlive that call.
 */
#include "pki/cades/CadesVerifierXLong.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <cstring>
#include <optional>
#include <span>

#include "pki/cades/CadesError.h"
#include "pki/cades/CadesType.h"
#include "pki/cades/CadesVerifier.h"
#include "pki/cades/CadesVerifierChecks.h"
#include "pki/cades/Der.h"
#include "pki/cades/DerReader.h"
#include "pki/cades/TimeStampToken.h"
#include "pki/openssl/OpenSslError.h"

namespace zv::pki::cades {
namespace {

using Span = std::span<const std::uint8_t>;

constexpr std::uint8_t kTagSequence = 0x30;
constexpr std::uint8_t kTagContext0 = 0xA0;
constexpr std::uint8_t kTagContext1 = 0xA1;
constexpr std::uint8_t kTagContext2 = 0xA2;
constexpr std::uint8_t kTagEnumerated = 0x0A;
constexpr const char* kOcspBasic = "1.3.6.1.5.5.7.48.1.1";

// Carries a CadesStatus and its message from a nested check up to checkXLong.
struct Failure {
    std::int32_t status;
    std::string detail;
};

[[noreturn]] void fail(std::int32_t status, const std::string& detail) { throw Failure{status, detail}; }

bool same(Span a, Span b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The elements of a SEQUENCE OF; fails with 12 when malformed.
std::vector<der::Tlv> elementsOf(Span sequence, const char* what) {
    const auto outer = der::DerReader::read(sequence);
    // The element must cover the input exactly, so bytes after the SEQUENCE are rejected as
    // malformed.
    if (!outer || outer->tag != kTagSequence || outer->whole.size() != sequence.size())
        fail(CadesAttributeInvalid, std::string(what) + " is malformed");
    std::vector<der::Tlv> items;
    der::DerReader reader(outer->content);
    // An empty SEQUENCE yields no items, so an empty reference list has nothing to check and
    // passes.
    while (!reader.atEnd()) {
        const auto item = reader.next();
        if (!item) fail(CadesAttributeInvalid, std::string(what) + " is malformed");
        items.push_back(*item);
    }
    return items;
}

// The content of a SEQUENCE element (its inner elements).
std::vector<der::Tlv> innerOf(const der::Tlv& element, const char* what) { return elementsOf(element.whole, what); }

// An empty vector means the attribute is absent or not a SEQUENCE, which gives status 12. The
// returned span views the caller's vector.
Span valueOf(const std::vector<std::uint8_t>& value, const char* what) {
    if (value.empty()) fail(CadesAttributeInvalid, std::string("the signature has no readable ") + what);
    return value;
}

// An OCSPResponse around a basic response, as the chain engine takes them.
std::vector<std::uint8_t> wrapBasicResponse(Span basic) {
    // Builds OCSPResponse { responseStatus ENUMERATED, [0] EXPLICIT ResponseBytes { responseType
    // OID, response OCTET STRING } } around the basic response bytes.
    const std::uint8_t successful[] = {0x00};
    const der::Bytes status = der::tlv(kTagEnumerated, successful);
    const der::Bytes bytes = der::sequence({der::oid(kOcspBasic), der::octetString(basic)});
    return der::sequence({status, der::explicitTag(0, bytes)});
}

// The ResponderID and producedAt of a BasicOCSPResponse, as OcspIdentifier
// compares them.
std::optional<std::pair<Span, Span>> ocspIdentity(Span basic) {
    const auto response = der::DerReader::read(basic);
    if (!response || response->tag != kTagSequence) return std::nullopt;
    const auto tbs = der::DerReader(response->content).nextIf(kTagSequence);
    if (!tbs) return std::nullopt;
    der::DerReader fields(tbs->content);
    // The optional [0] version is skipped. The responder ID is then taken whatever its tag, and
    // producedAt must follow it.
    fields.nextIf(kTagContext0);  // version
    const auto responder = fields.next();
    const auto produced = fields.nextIf(0x18);
    if (!responder || !produced) return std::nullopt;
    return std::make_pair(responder->whole, produced->whole);
}

// certificates and certificateDer are filled in step, so index i refers to the same value in both.
struct Values {
    std::vector<X509Ref> certificates;
    std::vector<Span> certificateDer;
    std::vector<Span> crls;
    std::vector<Span> basicResponses;
};

Values readValues(const std::vector<std::uint8_t>& certValues, const std::vector<std::uint8_t>& revocationValues) {
    Values values;
    for (const der::Tlv& item : elementsOf(valueOf(certValues, "certificate values"), "the certificate values")) {
        try {
            values.certificates.push_back(X509Ref::fromDer(item.whole));
        } catch (const OpenSslError&) {
            fail(CadesAttributeInvalid, "a certificate value is not a certificate");
        }
        values.certificateDer.push_back(item.whole);
    }
    for (const der::Tlv& choice : elementsOf(valueOf(revocationValues, "revocation values"), "the revocation values")) {
        // Any tag other than [0], [1] or [2] makes the revocation values malformed.
        if (choice.tag == kTagContext2) continue;  // other values: nothing we could use or match
        if (choice.tag != kTagContext0 && choice.tag != kTagContext1)
            fail(CadesAttributeInvalid, "the revocation values are malformed");
        // The content of a [0] CRL list or a [1] OCSP list must be exactly one SEQUENCE. Its
        // elements are kept as whole TLVs.
        const auto list = der::DerReader::read(choice.content);
        if (!list || list->whole.size() != choice.content.size())
            fail(CadesAttributeInvalid, "the revocation values are malformed");
        for (const der::Tlv& item : innerOf(*list, "the revocation values")) {
            (choice.tag == kTagContext0 ? values.crls : values.basicResponses).push_back(item.whole);
        }
    }
    return values;
}

// Each reference's first field is an OtherHash, and an optional second field is an IssuerSerial.
// Both must match the same certificate value i. For example, a hash matching value 0 with an
// IssuerSerial naming only value 1 fails.
void checkCertificateRefs(const std::vector<std::uint8_t>& refs, const Values& values) {
    for (const der::Tlv& ref : elementsOf(valueOf(refs, "certificate references"), "the certificate references")) {
        const std::vector<der::Tlv> fields = innerOf(ref, "a certificate reference");
        const auto hash = fields.empty() ? std::nullopt : readOtherHash(fields[0]);
        if (!hash) fail(CadesAttributeInvalid, "a certificate reference is malformed");
        bool found = false;
        for (std::size_t i = 0; i < values.certificates.size() && !found; ++i) {
            found = hashMatches(*hash, values.certificateDer[i]) &&
                    (fields.size() < 2 || issuerSerialNames(fields[1], values.certificates[i].get()));
        }
        if (!found) fail(CadesAttributeInvalid, "a certificate reference has no matching certificate value");
    }
}

bool anyHashMatches(const OtherHash& hash, const std::vector<Span>& values) {
    for (const Span value : values) {
        if (hashMatches(hash, value)) return true;
    }
    return false;
}

// The CRL list ID must hold exactly one SEQUENCE of validated IDs. Each ID's leading OtherHash
// must match the digest of some CRL value.
void checkCrlRefs(const der::Tlv& crlListId, const Values& values) {
    const std::vector<der::Tlv> lists = innerOf(crlListId, "a CRL reference");
    if (lists.size() != 1) fail(CadesAttributeInvalid, "a CRL reference is malformed");
    for (const der::Tlv& validated : innerOf(lists[0], "a CRL reference")) {
        const std::vector<der::Tlv> fields = innerOf(validated, "a CRL reference");
        const auto hash = fields.empty() ? std::nullopt : readOtherHash(fields[0]);
        if (!hash) fail(CadesAttributeInvalid, "a CRL reference is malformed");
        if (!anyHashMatches(*hash, values.crls))
            fail(CadesAttributeInvalid, "a CRL reference has no matching CRL value");
    }
}

// fields[0] is the identifier and an optional fields[1] is the OtherHash. When the hash is
// present, only the hash is matched.
void checkOcspRefs(const der::Tlv& ocspListId, const Values& values) {
    const std::vector<der::Tlv> lists = innerOf(ocspListId, "an OCSP reference");
    if (lists.size() != 1) fail(CadesAttributeInvalid, "an OCSP reference is malformed");
    for (const der::Tlv& id : innerOf(lists[0], "an OCSP reference")) {
        const std::vector<der::Tlv> fields = innerOf(id, "an OCSP reference");
        if (fields.empty()) fail(CadesAttributeInvalid, "an OCSP reference is malformed");
        if (fields.size() > 1) {
            const auto hash = readOtherHash(fields[1]);
            if (!hash) fail(CadesAttributeInvalid, "an OCSP reference is malformed");
            if (!anyHashMatches(*hash, values.basicResponses))
                fail(CadesAttributeInvalid, "an OCSP reference has no matching OCSP value");
            continue;
        }
        // Without a hash the identifier (responder and production time) must match.
        const std::vector<der::Tlv> identifier = innerOf(fields[0], "an OCSP reference");
        bool found = false;
        for (const Span basic : values.basicResponses) {
            const auto identity = ocspIdentity(basic);
            // The identifier must have exactly two elements, compared as whole TLVs. found
            // accumulates across all basic responses.
            found = found || (identity && identifier.size() == 2 && same(identity->first, identifier[0].whole) &&
                              same(identity->second, identifier[1].whole));
        }
        if (!found) fail(CadesAttributeInvalid, "an OCSP reference has no matching OCSP value");
    }
}

void checkRevocationRefs(const std::vector<std::uint8_t>& refs, const Values& values) {
    for (const der::Tlv& ref : elementsOf(valueOf(refs, "revocation references"), "the revocation references")) {
        // Each reference's elements are [0] CRL IDs and [1] OCSP IDs. Any other tag fails, because
        // it cannot be matched against the carried values.
        for (const der::Tlv& choice : innerOf(ref, "a revocation reference")) {
            const auto inner = der::DerReader::read(choice.content);
            // The explicit content must be a single SEQUENCE covering it exactly.
            if (!inner || inner->whole.size() != choice.content.size() || inner->tag != kTagSequence)
                fail(CadesAttributeInvalid, "a revocation reference is malformed");
            switch (choice.tag) {
                case kTagContext0:
                    checkCrlRefs(*inner, values);
                    break;
                case kTagContext1:
                    checkOcspRefs(*inner, values);
                    break;
                default:
                    fail(CadesAttributeInvalid, "a revocation reference of another kind cannot be matched");
            }
        }
    }
}

// The stamped data is the signature value followed by the whole DER of the signature time stamp,
// certificate references and revocation references attributes, first occurrence each, in that
// order. The imprint is checked over this concatenation, so the order matters.
void checkEscTimeStamp(CMS_SignerInfo* si, int digestNid, const tsp::TspTrust& trust) {
    const ASN1_OCTET_STRING* signature = CMS_SignerInfo_get0_signature(si);
    std::vector<std::uint8_t> stamped(ASN1_STRING_get0_data(signature),
                                      ASN1_STRING_get0_data(signature) + ASN1_STRING_length(signature));
    for (const int nid :
         {NID_id_smime_aa_timeStampToken, NID_id_smime_aa_ets_CertificateRefs, NID_id_smime_aa_ets_RevocationRefs}) {
        const std::vector<std::uint8_t> attribute = unsignedAttributeDer(si, nid);
        if (attribute.empty()) fail(CadesAttributeInvalid, "an attribute the CAdES-C time stamp covers cannot be read");
        stamped.insert(stamped.end(), attribute.begin(), attribute.end());
    }
    std::optional<TimeStampToken> token;
    try {
        token.emplace(TimeStampToken::import(
            valueOf(unsignedAttributeValue(si, NID_id_smime_aa_ets_escTimeStamp), "CAdES-C time stamp")));
    } catch (const CadesError&) {
        fail(CadesAttributeInvalid, "the CAdES-C time stamp is not a time-stamp token");
    }
    // All four TokenCheck outcomes are handled. Only Untrusted gives status 9; the others give 12.
    switch (token->check(digestNid, stamped, trust)) {
        case TokenCheck::Valid:
            return;
        case TokenCheck::ImprintMismatch:
            fail(CadesAttributeInvalid, "the CAdES-C time stamp stamps other data");
        case TokenCheck::BadSignature:
            fail(CadesAttributeInvalid, "the CAdES-C time stamp's signature does not hold");
        case TokenCheck::Untrusted:
            fail(CadesTimeStampUntrusted, "the CAdES-C time stamp's authority is not trusted");
    }
}

}  // namespace

// Values are read first, then the references are matched against them, and the CAdES-C time stamp
// is checked last. Any Failure, status 9 included, leaves certificates, ocspResponses and crls
// empty.
XLongCheck checkXLong(CMS_SignerInfo* si, int digestNid, const tsp::TspTrust& authorities) {
    XLongCheck check;
    try {
        const std::vector<std::uint8_t> certValues = unsignedAttributeValue(si, NID_id_smime_aa_ets_certValues);
        const std::vector<std::uint8_t> revocationValues =
            unsignedAttributeValue(si, NID_id_smime_aa_ets_revocationValues);
        const Values values = readValues(certValues, revocationValues);
        checkCertificateRefs(unsignedAttributeValue(si, NID_id_smime_aa_ets_CertificateRefs), values);
        checkRevocationRefs(unsignedAttributeValue(si, NID_id_smime_aa_ets_RevocationRefs), values);
        checkEscTimeStamp(si, digestNid, authorities);
        check.certificates = values.certificates;
        // Each basic response is wrapped as a full OCSPResponse, and each CRL is copied out of the
        // span into owned bytes.
        for (const Span basic : values.basicResponses) check.ocspResponses.push_back(wrapBasicResponse(basic));
        for (const Span crl : values.crls) check.crls.emplace_back(crl.begin(), crl.end());
    } catch (const Failure& f) {
        ERR_clear_error();
        check.status = f.status;
        check.detail = f.detail;
    }
    return check;
}

}  // namespace zv::pki::cades
