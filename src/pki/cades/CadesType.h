#pragma once

// Which CAdES form signer 0 of a message has, judged by the attributes it
// carries (internal header: pulls in OpenSSL).
//   1  CAdES-BES:  signed content-type, message-digest and signing-certificate
//                  (v1 or v2)
//   5  CAdES-T:    BES plus an unsigned signature-time-stamp
//   93 CAdES-X Long Type 1: T plus complete-certificate-references,
//                  complete-revocation-references, certificate-values,
//                  revocation-values and the CAdES-C time stamp (escTimeStamp)

#include <openssl/cms.h>

#include <cstdint>
#include <vector>

namespace zv::pki::cades {

// Whether the signer has the form `type` (1, 5 or 93; any other is false).
bool hasCadesType(CMS_SignerInfo* si, int type);

// The DER TimeStampToken of every signature-time-stamp attribute value of
// the signer, in message order. Throws CadesError(CRYPT_E_NOT_FOUND) when
// there is none and CadesError(CRYPT_E_UNEXPECTED_ENCODING) when a value is
// not a SEQUENCE.
std::vector<std::vector<std::uint8_t>> signatureTimeStampTokens(CMS_SignerInfo* si);

// The DER of one value of the signer's unsigned attribute `nid` (the first
// one); empty when absent or not a SEQUENCE.
std::vector<std::uint8_t> unsignedAttributeValue(CMS_SignerInfo* si, int nid);

// The DER of the whole unsigned Attribute (SEQUENCE { type, SET { values } })
// `nid` (the first one); empty when absent.
std::vector<std::uint8_t> unsignedAttributeDer(CMS_SignerInfo* si, int nid);

}  // namespace zv::pki::cades
