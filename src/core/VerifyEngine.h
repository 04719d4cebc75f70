#pragma once

#include <cstdint>

#include "contracts/PdfCore.h"
#include "zvlib/CStringProxy.h"

// The verification operations of the core interface. None of them throws;
// a failing result-code operation sets the message code, leaves its code as
// the thread's last error and returns it.
namespace zv::core {

// A new context in state 0 with the result fields 2, 0, 1, 0; null when
// memory is exhausted. Always true.
bool createVerifyContext(VerifyContext** context);

// Decodes the signature (trailing zero padding ignored), finds its CAdES form
// (93, 5, 1, else -1) and keeps its first signature time stamp, whose local
// time goes to `timestampTime` as "YYYYMMDDHHMMSS" (left as it was without
// one). `cadesType` is written from the context after every call.
//   120 + NTE_INVALID_PARAMETER: null context, null or empty bytes, state not 0
//   126 + CRYPT_E_ASN1_*: the signature is not (whole) CMS
//   125 + the code: the message cannot be opened (the crypto engine fails)
//   no message code + CRYPT_E_INVALID_MSG_TYPE / CRYPT_E_NO_SIGNER: the form cannot be asked
//   131 + TSP_E_BAD_TOKEN: the time stamp is not a token
//   111 + CRYPT_E_ASN1_BADTAG: the certificate bytes are not a certificate
std::uint32_t beginVerify(const std::uint8_t* certificate, std::uint32_t certificateLength,
                          const std::uint8_t* signature, std::uint32_t signatureLength, VerifyContext* context,
                          Zarvena::CStringProxy* timestampTime, std::int32_t* cadesType, std::int32_t* messageCode);

// The time-stamp token's DER: with a null buffer its size; otherwise copied
// when `length` is exactly its size.
//   120: null context or length
//   131 + TSP_E_NO_STAMP: the context holds no time stamp
//   131 + NTE_BAD_LEN: a larger length; 131 + ERROR_INSUFFICIENT_BUFFER: a smaller one
std::uint32_t getTimestampToken(VerifyContext* context, std::uint8_t* buffer, std::uint32_t* length,
                                std::int32_t* messageCode);

// Hashes more of the signed content; the context moves to state 2.
//   120: null context or data, state 0
//   127 + the code: the content cannot be hashed
std::uint32_t updateVerify(VerifyContext* context, const std::uint8_t* data, std::uint32_t length, std::uint8_t final,
                           std::int32_t* messageCode);

// Verifies anew over the content given so far and copies the context's
// fields out. False before any content (the fields stay as they were), when
// a CAdES verification fails or cannot run; true otherwise (the plain CMS
// path reports its findings in the fields only).
bool getVerifyResult(VerifyContext* context, VerifyResult* result);

// Frees the context and everything it holds. Null is allowed. Always true.
bool destroyVerifyContext(VerifyContext* context);

}  // namespace zv::core
