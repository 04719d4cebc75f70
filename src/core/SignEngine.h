#pragma once

#include <cstdint>

#include "contracts/PdfCore.h"
#include "core/Settings.h"
#include "zvlib/CBlob.h"

// The signing operations of the core interface. None of them throws; a
// failure sets the message code, leaves its code as the thread's last error
// and returns it (see each operation for the exceptions to that rule).
namespace zv::core {

// A new context in state 0; null when memory is exhausted. Always true.
bool createSignContext(SignContext** context);

// Opens the certificate's private key and a detached CAdES-BES message.
//   120 + NTE_INVALID_PARAMETER: null certificate or context, or a context not in state 0
//   102 + NTE_BAD_ALGID: not a GOST certificate
//   103 + the key layer's code: the private key cannot be opened (wrong PIN, ...)
//   110 + the CAdES layer's code: the message cannot be opened
// The key layer may prompt for the PIN only when bShowConfirmWnd is 1 or
// `interactive` is set; the prompts then belong to `parent`. The PIN is
// handed to the key layer as it is and never copied or logged here.
std::uint32_t beginSign(CertificateHandle certificate, const char16_t* pin, WindowId parent, std::uint8_t interactive,
                        const SignOptions& options, SignContext* context, std::int32_t* messageCode);

// Feeds content; `final` marks the last piece (state 2).
//   120: null data or context, state not 1 or 2
//   110: the message refuses the content (also any content after the final piece)
std::uint32_t updateSign(SignContext* context, const std::uint8_t* data, std::uint32_t length, std::uint8_t final,
                         std::int32_t* messageCode);

// How many bytes the document reserves for the signature.
using ReservedSize = std::uint32_t (*)();

// Encodes the signature and, for CAdES type 5 (CAdES-T) or 93 (CAdES-X Long
// Type 1), enhances it through the context's time-stamp service; any other
// type gives the CAdES-BES signature. The bytes are assigned to `signature`
// only when everything succeeded.
//   120: null context or signature, content not complete, or already finished
//   110: encoding or enhancing failed (TSP_E_*, CERT_E_*, CRYPT_E_* codes)
//   107: longer than reservedSize(); the result is the thread's last error, which may be 0
//   106: empty
std::uint32_t finishSign(SignContext* context, std::int32_t cadesType, Zarvena::CBlob* signature,
                         std::int32_t* messageCode, ReservedSize reservedSize = &signatureSize);

// Frees the context and everything it holds. Null is allowed. Always true.
bool destroySignContext(SignContext* context);

}  // namespace zv::core
