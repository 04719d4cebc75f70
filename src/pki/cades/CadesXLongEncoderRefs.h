#pragma once

// The references and values of CAdES-X Long Type 1, built from a validated
// certificate path (internal to the X Long encoder; separate for its tests).

#include <cstdint>
#include <span>
#include <string_view>

#include "pki/cades/Der.h"
#include "pki/chain/ChainResult.h"

typedef struct evp_md_st EVP_MD;

namespace zv::pki::cades {

// Each member is a whole Attribute (SEQUENCE { type, SET { value } }).
struct XLongValidationData {
    der::Bytes certificateRefs;
    der::Bytes revocationRefs;
    der::Bytes certificateValues;
    der::Bytes revocationValues;
};

// From a path judged with revocation (elements signer first, root last):
//   CompleteCertificateRefs ::= SEQUENCE OF OtherCertID
//   OtherCertID    ::= SEQUENCE { otherCertHash OtherHash, issuerSerial IssuerSerial }
//   OtherHash      ::= OtherHashAlgAndValue ::= SEQUENCE { hashAlgorithm, hashValue OCTET STRING }
//   IssuerSerial   ::= SEQUENCE { issuer GeneralNames ([4] directoryName), serialNumber }
//   CompleteRevocationRefs ::= SEQUENCE OF CrlOcspRef
//   CrlOcspRef     ::= SEQUENCE { crlids [0] CRLListID OPTIONAL, ocspids [1] OcspListID OPTIONAL }
//   CRLListID      ::= SEQUENCE { crls SEQUENCE OF CrlValidatedID }
//   CrlValidatedID ::= SEQUENCE { crlHash OtherHash, crlIdentifier CrlIdentifier }
//   CrlIdentifier  ::= SEQUENCE { crlissuer Name, crlIssuedTime UTCTime }
//   OcspListID     ::= SEQUENCE { ocspResponses SEQUENCE OF OcspResponsesID }
//   OcspResponsesID ::= SEQUENCE { ocspIdentifier OcspIdentifier, ocspRepHash OtherHash }
//   OcspIdentifier ::= SEQUENCE { ocspResponderID ResponderID, producedAt GeneralizedTime }
//   CertificateValues ::= SEQUENCE OF Certificate
//   RevocationValues ::= SEQUENCE { crlVals [0] SEQUENCE OF CertificateList OPTIONAL,
//                                   ocspVals [1] SEQUENCE OF BasicOCSPResponse OPTIONAL }
// OCSP hashes and values are of the BasicOCSPResponse inside the response.
// Throws CadesError(NTE_BAD_DATA) for revocation data that does not parse.
XLongValidationData xlongValidationData(const ChainResult& path, const EVP_MD* md, std::string_view digestOid);

// Attribute ::= SEQUENCE { attrType OBJECT IDENTIFIER, attrValues SET { value } }
der::Bytes attribute(std::string_view oid, std::span<const std::uint8_t> value);

// The digest of bytes; throws CadesError(NTE_FAIL) when it cannot be computed.
der::Bytes digestOf(const EVP_MD* md, std::span<const std::uint8_t> bytes);

}  // namespace zv::pki::cades
