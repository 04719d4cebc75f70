#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pki/tsp/TspClient.h"
#include "zvlib/Export.h"

namespace zv::pki {
class ChainEngine;
}

namespace zv::pki::cades {

// The CAdES forms a signer can have.
inline constexpr int kCadesBes = 1;
inline constexpr int kCadesT = 5;
inline constexpr int kCadesXLongType1 = 93;

// The outcome of a CAdES verification of signer 0. The first check that
// fails decides, in this order:
//   SignerCertificateMissing  1  the signer's certificate is neither in the message nor the one given
//   SignatureInvalid          8  message digest or signature value does not hold
//   AttributeInvalid         12  the form's attributes are missing or do not hold: signing-certificate
//                                 (v1/v2) does not name the signer's certificate; a time stamp does not
//                                 decode, does not stamp the signature (imprint) or its TSA signature
//                                 fails; X-Long references without matching values; the CAdES-C time
//                                 stamp's imprint or signature fails
//   TimeStampUntrusted        9  a time stamp's TSA does not chain to a trusted root at its time
//   then the signer's chain, by the first matching bit group of its status:
//   Revoked                   6  revoked: a CRL or an OCSP answer says so
//   UntrustedChain            5  no path to a trusted root (untrusted root, partial chain)
//   NotTimeValid              3  not time valid or not time nested
//   NotValidForUsage          4  not valid for usage, invalid extension
//   ChainInvalid              2  any other problem (signatures, constraints, cycles, ...)
//   RevocationUnknown         7  revocation status unknown or offline: no usable answer
//   Success                   0
enum CadesStatus : std::int32_t {
    CadesSuccess = 0,
    CadesSignerCertificateMissing = 1,
    CadesChainInvalid = 2,
    CadesNotTimeValid = 3,
    CadesNotValidForUsage = 4,
    CadesUntrustedChain = 5,
    CadesRevoked = 6,
    CadesRevocationUnknown = 7,
    CadesSignatureInvalid = 8,
    CadesTimeStampUntrusted = 9,
    CadesAttributeInvalid = 12,
};

struct CadesVerification {
    std::int32_t status = CadesSignatureInvalid;
    std::vector<std::uint8_t> signerCertificate;  // DER; empty when not found
    std::uint32_t chainStatus = 0;                // TrustStatus bits of the signer's chain, when built
    std::string detail;                           // what failed, for logs
};

// The CAdES status a chain's TrustStatus bits give (the chain part of the
// order above).
ZV_EXPORT std::int32_t cadesStatusOfChain(std::uint32_t trustStatus);

// Verifies signer 0 of a detached CMS signature over content streamed in
// afterwards. Only the signature and a running digest (the signer's digest
// algorithm) are held, so verification can be asked for again at any time,
// over the bytes given so far.
//
// The chain of the signer's certificate is built by the given engine with
// the message's certificates as helpers, and revocation is checked for every
// element but the root:
//   1  at the current time, online;
//   5  at the (first) signature time stamp's time, online;
//   93 at the signature time stamp's time, offline, from the revocation values
//      the signature carries (its certificate values help build the path).
class ZV_EXPORT CadesVerifier {
public:
    // Decodes the CMS message (DER, or BER with indefinite lengths). Zero
    // bytes after the message are ignored, as a PDF's signature placeholder
    // pads it. Throws CadesError: CRYPT_E_ASN1_EOD for a truncated message,
    // CRYPT_E_ASN1_BADTAG for bytes that are not CMS, CRYPT_E_ASN1_CORRUPT
    // for anything but zeros after it.
    explicit CadesVerifier(std::span<const std::uint8_t> message);
    ~CadesVerifier();
    CadesVerifier(const CadesVerifier&) = delete;
    CadesVerifier& operator=(const CadesVerifier&) = delete;

    // Whether signer 0 has the form `type` (1, 5 or 93). Throws CadesError:
    // CRYPT_E_INVALID_MSG_TYPE when the message is not signed data,
    // CRYPT_E_NO_SIGNER when it has no signer.
    bool isType(int type) const;
    // The DER signature time-stamp tokens of signer 0 (see
    // signatureTimeStampTokens; throws CadesError).
    std::vector<std::vector<std::uint8_t>> signatureTimeStamps() const;

    // Hashes more content.
    void update(std::span<const std::uint8_t> content);

    // Checks signer 0's message digest and signature over the content so far
    // with the public key of `certificate` (DER), whatever the signer
    // identifier says. 0 when both hold; CRYPT_E_HASH_VALUE when the signed
    // message digest differs; NTE_BAD_SIGNATURE when the signature fails;
    // another code when the check cannot be made (NTE_BAD_ALGID for a digest
    // or key that cannot be used, CRYPT_E_AUTH_ATTR_MISSING, ...).
    std::uint32_t verifySignature(std::span<const std::uint8_t> certificate) const;

    // The CAdES verification of signer 0 for the form `type`. The signer's
    // certificate is looked for among the message's certificates and
    // `candidate` (DER, may be empty); its chain is built by `chains`; time
    // stamps must chain to `authorities` (the message's certificates help).
    // Throws (CadesError, OpenSslError, std::bad_alloc) only when the
    // verification itself cannot run.
    CadesVerification verify(int type, const ChainEngine& chains, const tsp::TspTrust& authorities,
                             std::span<const std::uint8_t> candidate = {}) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zv::pki::cades
