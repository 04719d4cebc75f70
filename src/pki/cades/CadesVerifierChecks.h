#pragma once

// Checks shared by the CAdES verifier's parts (internal header: pulls in
// OpenSSL). ASN.1 of what is read here:
//
//   OtherHash ::= CHOICE { sha1Hash OCTET STRING,
//                          otherHash OtherHashAlgAndValue }
//   OtherHashAlgAndValue ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier,
//                                       hashValue OCTET STRING }
//   IssuerSerial ::= SEQUENCE { issuer GeneralNames, serialNumber INTEGER }
//   SigningCertificateV2 ::= SEQUENCE { certs SEQUENCE OF ESSCertIDv2, policies ... OPTIONAL }
//   ESSCertIDv2 ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier DEFAULT sha256,
//                              certHash OCTET STRING, issuerSerial IssuerSerial OPTIONAL }
//   SigningCertificate ::= SEQUENCE { certs SEQUENCE OF ESSCertID, policies ... OPTIONAL }
//   ESSCertID ::= SEQUENCE { certHash OCTET STRING (SHA-1), issuerSerial IssuerSerial OPTIONAL }

#include <openssl/cms.h>
#include <openssl/x509.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pki/cades/DerReader.h"

namespace zv::pki::cades {

using Bytes = std::vector<std::uint8_t>;

struct OtherHash {
    int digestNid = 0;
    std::span<const std::uint8_t> value;
};

// Reads an OtherHash element; nullopt when malformed.
std::optional<OtherHash> readOtherHash(const der::Tlv& element);
// The digest `nid` of data; empty when the digest is not available.
Bytes digestOf(int nid, std::span<const std::uint8_t> data);
bool hashMatches(const OtherHash& hash, std::span<const std::uint8_t> data);
// The algorithm of an AlgorithmIdentifier element; NID_undef when unknown.
int algorithmNid(const der::Tlv& algorithmIdentifier);

// The DER of a certificate, of its issuer name and of its serial INTEGER.
Bytes certificateDer(X509* cert);
Bytes issuerDer(X509* cert);
Bytes serialDer(X509* cert);

// Whether an IssuerSerial element names `cert` (its issuer among the
// directory names, and its serial number).
bool issuerSerialNames(const der::Tlv& issuerSerial, X509* cert);

// Whether the signer's signing-certificate-v2 (or, without one,
// signing-certificate) attribute names `cert` in its first entry. On
// failure `detail` says why.
bool signingCertificateNames(CMS_SignerInfo* si, X509* cert, std::string& detail);

}  // namespace zv::pki::cades
