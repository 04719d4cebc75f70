#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pki/tsp/TspClient.h"
#include "zvlib/Export.h"

namespace zv::pki {
class ChainEngine;
}

namespace zv::pki::cades {

// Unsigned attributes of CAdES-X Long Type 1 (ETSI TS 101 733).
inline constexpr std::string_view kOidSignatureTimeStamp = "1.2.840.113549.1.9.16.2.14";
inline constexpr std::string_view kOidCertificateRefs = "1.2.840.113549.1.9.16.2.21";
inline constexpr std::string_view kOidRevocationRefs = "1.2.840.113549.1.9.16.2.22";
inline constexpr std::string_view kOidCertValues = "1.2.840.113549.1.9.16.2.23";
inline constexpr std::string_view kOidRevocationValues = "1.2.840.113549.1.9.16.2.24";
inline constexpr std::string_view kOidEscTimeStamp = "1.2.840.113549.1.9.16.2.25";

// Turns a CAdES-T message (signer 0 carries the signature time stamp as its
// only unsigned attribute) into CAdES-X Long Type 1. Signer 0's unsigned
// attributes come out in this order:
//   signature-time-stamp (kept as it was)
//   complete-certificate-references  one OtherCertID per certificate of the
//                                    validated path except the signer's,
//                                    issuer first, root last
//   complete-revocation-references   one CrlOcspRef per certificate checked
//                                    for revocation (signer first; no root)
//   certificate-values               the referenced certificates, same order
//   revocation-values                the referenced CRLs and BasicOCSPResponses
//   CAdES-C time stamp               a token over signature value || the three
//                                    attributes above it (whole DER each)
// Hashes use the signer's GOST digest. The path is built by `chains` with
// the message's certificates as helpers, judged now with online revocation
// of every certificate but the root; any problem (untrusted, expired,
// revoked, revocation unknown) fails with the matching CERT_E_*/CRYPT_E_*
// code. Time-stamp failures keep the client's TSP_E_* code. Throws
// CadesError.
ZV_EXPORT std::vector<std::uint8_t> addXLongType1(std::span<const std::uint8_t> message, const tsp::TspService& service,
                                                  const tsp::TspTrust& trust, const ChainEngine& chains);

}  // namespace zv::pki::cades
