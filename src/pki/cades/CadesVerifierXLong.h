#pragma once

// The CAdES-X Long Type 1 part of a verification (internal header: pulls in
// OpenSSL). ASN.1 of what is read (RFC 5126):
//
//   CompleteCertificateRefs ::= SEQUENCE OF OtherCertID
//   OtherCertID ::= SEQUENCE { otherCertHash OtherHash, issuerSerial IssuerSerial OPTIONAL }
//   CompleteRevocationRefs ::= SEQUENCE OF CrlOcspRef
//   CrlOcspRef ::= SEQUENCE { crlids [0] EXPLICIT CRLListID OPTIONAL,
//                             ocspids [1] EXPLICIT OcspListID OPTIONAL,
//                             otherRev [2] EXPLICIT OtherRevRefs OPTIONAL }
//   CRLListID ::= SEQUENCE { crls SEQUENCE OF CrlValidatedID }
//   CrlValidatedID ::= SEQUENCE { crlHash OtherHash, crlIdentifier CrlIdentifier OPTIONAL }
//   OcspListID ::= SEQUENCE { ocspResponses SEQUENCE OF OcspResponsesID }
//   OcspResponsesID ::= SEQUENCE { ocspIdentifier OcspIdentifier, ocspRepHash OtherHash OPTIONAL }
//   OcspIdentifier ::= SEQUENCE { ocspResponderID ResponderID, producedAt GeneralizedTime }
//   CertificateValues ::= SEQUENCE OF Certificate
//   RevocationValues ::= SEQUENCE { crlVals [0] EXPLICIT SEQUENCE OF CertificateList OPTIONAL,
//                                   ocspVals [1] EXPLICIT SEQUENCE OF BasicOCSPResponse OPTIONAL,
//                                   otherRevVals [2] EXPLICIT OtherRevVals OPTIONAL }
//   escTimeStamp: a TimeStampToken over the signer's digest of
//     signature value || signature-time-stamp Attribute || certificate-references
//     Attribute || revocation-references Attribute (each Attribute's whole DER)

#include <openssl/cms.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pki/chain/X509Ref.h"
#include "pki/tsp/TspClient.h"

namespace zv::pki::cades {

struct XLongCheck {
    std::int32_t status = 0;  // a CadesStatus: 0, 9 or 12
    std::string detail;
    // The values, for the chain: certificates, OCSPResponse DER (each basic
    // response wrapped as a successful response) and CRL DER.
    std::vector<X509Ref> certificates;
    std::vector<std::vector<std::uint8_t>> ocspResponses;
    std::vector<std::vector<std::uint8_t>> crls;
};

// Checks that every reference has its value (by hash), that the values
// decode, and that the CAdES-C time stamp stamps the signature and its
// references and chains to the authorities' trust.
XLongCheck checkXLong(CMS_SignerInfo* si, int digestNid, const tsp::TspTrust& authorities);

}  // namespace zv::pki::cades
