#pragma once

// The core's operations, each stated once. Everything that spells out the
// operations derives from this list: the IPdfCore declarations, the request
// ids, the message table, the broker's handlers and the plug-in's proxy.
//
// X(name, request id, kind, result, (parameters), (argument names),
//   (request slots), (reply slots))
//
// The list is in the order of IPdfCore's table, which is fixed: the core
// library and its callers are built apart. Request ids are even, the reply
// to request n has id n + 1, and id 18 has never been used.
//
// Slots (ipc/Slot.h): Integer, Number, Handle, String, Wide, Bytes, and the
// forms that also admit the null value: StringOrNull, WideOrNull, BytesOrNull.
//
// Kinds (how a call and its reply travel):
//   Query    a boolean operation whose outputs travel back; the core's own
//            boolean stays in the broker, the proxy answers true once the
//            reply arrived.
//   Checked  a boolean operation whose boolean travels as the last reply
//            number (1 or 0); the outputs count only when it is 1.
//   Status   result code and message code (the last parameter) travel as the
//            last two reply numbers; a handle the broker does not know
//            refuses the call.
//   Release  gives back the handle in the first parameter; the reply is an
//            acknowledgement.
//   Custom   marshalled by hand on both sides (dialogs run on a worker
//            thread, caller buffers with their length in and out, texts and
//            results with a form of their own).
// All but Custom are carried by the generic layer (ipc/WireParam.h): each
// parameter type knows its slot and how it is sent, received and answered.

namespace zv::core {

enum class OperationKind { Query, Checked, Status, Release, Custom };

}  // namespace zv::core

// clang-format off
#define ZV_CORE_OPERATIONS(X)                                                                                         \
    /* 1 */                                                                                                           \
    X(ShowAboutDialog, 0, Custom, bool,                                                                               \
      (WindowId parent, std::int32_t* languageIndex), (parent, languageIndex),                                        \
      (Handle, Number), (Integer, Integer))                                                                           \
    /* 2: the dialog takes the certificate and the store it is given */                                               \
    X(SelectCertificate, 22, Custom, std::uint32_t,                                                                   \
      (WindowId parent, StoreHandle* store, CertificateHandle* certificate, Zarvena::CWStringProxy* tspAddress,       \
       std::int32_t* cadesType, std::int32_t* appearanceType, Zarvena::CStringProxy* logoPath,                        \
       std::int32_t* messageCode),                                                                                    \
      (parent, store, certificate, tspAddress, cadesType, appearanceType, logoPath, messageCode),                     \
      (Handle, Handle, Handle), (Handle, Handle, Wide, Number, Number, String, Number, Number))                       \
    /* 3: the reply is 0 when shown */                                                                                \
    X(ShowValidationStatus, 2, Custom, bool,                                                                          \
      (WindowId parent, std::uint32_t bitmapId, const Zarvena::CWStringProxy& statusText),                            \
      (parent, bitmapId, statusText),                                                                                 \
      (Handle, Number, WideOrNull), (Number))                                                                         \
    /* 4: texts holds at least five entries (signer, date, location, contact, reason) */                              \
    X(ShowSignatureProperties, 16, Custom, std::uint32_t,                                                             \
      (WindowId parent, const std::uint8_t* certificates, std::uint32_t totalLength, const std::uint32_t* lengths,    \
       std::uint32_t count, const std::uint8_t* token, std::uint32_t tokenLength,                                     \
       const Zarvena::CWStringProxy* texts, std::uint32_t bitmapId, const Zarvena::CWStringProxy& statusText,         \
       std::int32_t* userAction, std::int32_t* messageCode),                                                          \
      (parent, certificates, totalLength, lengths, count, token, tokenLength, texts, bitmapId, statusText,            \
       userAction, messageCode),                                                                                      \
      (Handle, BytesOrNull, BytesOrNull, BytesOrNull, WideOrNull, BytesOrNull, Number, WideOrNull),                   \
      (Number, Number, Number))                                                                                       \
    /* 5 */                                                                                                           \
    X(GetSignatureSize, 36, Query, bool,                                                                              \
      (std::uint32_t* size), (size),                                                                                  \
      (Number), (Number))                                                                                             \
    /* 6 */                                                                                                           \
    X(CreateSignContext, 38, Query, bool,                                                                             \
      (SignContext** context), (context),                                                                             \
      (Number), (Handle))                                                                                             \
    /* 7: the options are a record, and the PIN and password are wiped after use */                                   \
    X(BeginSign, 40, Custom, std::uint32_t,                                                                           \
      (CertificateHandle certificate, const char16_t* pin, WindowId parent, std::uint8_t interactive,                 \
       const SignOptions& options, SignContext* context, std::int32_t* messageCode),                                  \
      (certificate, pin, parent, interactive, options, context, messageCode),                                         \
      (Handle, WideOrNull, Handle, Number, WideOrNull, WideOrNull, WideOrNull, Number, Number, Handle),               \
      (Number, Number))                                                                                               \
    /* 8 */                                                                                                           \
    X(UpdateSign, 42, Status, std::uint32_t,                                                                          \
      (SignContext* context, const std::uint8_t* data, std::uint32_t length, std::uint8_t final,                      \
       std::int32_t* messageCode),                                                                                    \
      (context, data, length, final, messageCode),                                                                    \
      (Handle, BytesOrNull, Number), (Number, Number))                                                                \
    /* 9 */                                                                                                           \
    X(FinishSign, 44, Status, std::uint32_t,                                                                          \
      (SignContext* context, std::int32_t cadesType, Zarvena::CBlob* signature, std::int32_t* messageCode),           \
      (context, cadesType, signature, messageCode),                                                                   \
      (Handle, Number), (BytesOrNull, Number, Number))                                                                \
    /* 10 */                                                                                                          \
    X(DestroySignContext, 46, Release, bool,                                                                          \
      (SignContext* context), (context),                                                                              \
      (Handle), (Integer))                                                                                            \
    /* 11 */                                                                                                          \
    X(CreateVerifyContext, 4, Query, bool,                                                                            \
      (VerifyContext** context), (context),                                                                           \
      (Number), (Handle))                                                                                             \
    /* 12 */                                                                                                          \
    X(BeginVerify, 6, Status, std::uint32_t,                                                                          \
      (const std::uint8_t* certificate, std::uint32_t certificateLength, const std::uint8_t* signature,               \
       std::uint32_t signatureLength, VerifyContext* context, Zarvena::CStringProxy* timestampTime,                   \
       std::int32_t* cadesType, std::int32_t* messageCode),                                                           \
      (certificate, certificateLength, signature, signatureLength, context, timestampTime, cadesType, messageCode),   \
      (BytesOrNull, BytesOrNull, Handle), (Bytes, Number, Number, Number))                                            \
    /* 13: the caller's buffer */                                                                                     \
    X(GetTimestampToken, 8, Custom, std::uint32_t,                                                                    \
      (VerifyContext* context, std::uint8_t* buffer, std::uint32_t* length, std::int32_t* messageCode),               \
      (context, buffer, length, messageCode),                                                                         \
      (Handle, Number, Number), (BytesOrNull, Number, Number, Number))                                                \
    /* 14 */                                                                                                          \
    X(UpdateVerify, 10, Status, std::uint32_t,                                                                        \
      (VerifyContext* context, const std::uint8_t* data, std::uint32_t length, std::uint8_t final,                    \
       std::int32_t* messageCode),                                                                                    \
      (context, data, length, final, messageCode),                                                                    \
      (Handle, BytesOrNull, Number), (Number, Number))                                                                \
    /* 15 */                                                                                                          \
    X(GetVerifyResult, 12, Query, bool,                                                                               \
      (VerifyContext* context, VerifyResult* result), (context, result),                                              \
      (Handle), (Bytes))                                                                                              \
    /* 16 */                                                                                                          \
    X(DestroyVerifyContext, 14, Release, bool,                                                                        \
      (VerifyContext* context), (context),                                                                            \
      (Handle), (Integer))                                                                                            \
    /* 17 */                                                                                                          \
    X(CloseCertificateStore, 20, Release, bool,                                                                       \
      (StoreHandle store, std::uint32_t flags), (store, flags),                                                       \
      (Handle, Number), (Integer))                                                                                    \
    /* 18: appends to the caller's blobs */                                                                           \
    X(ExportCertificates, 24, Custom, std::uint32_t,                                                                  \
      (Zarvena::CBlob* certificates, Zarvena::CBlob* lengths, std::int32_t* messageCode),                             \
      (certificates, lengths, messageCode),                                                                           \
      (Number), (BytesOrNull, BytesOrNull, Number, Number))                                                           \
    /* 19 */                                                                                                          \
    X(GetCertificateChain, 26, Query, bool,                                                                           \
      (CertificateHandle certificate, Zarvena::CBlob* certificates, Zarvena::CBlob* lengths),                         \
      (certificate, certificates, lengths),                                                                           \
      (Handle), (BytesOrNull, BytesOrNull))                                                                           \
    /* 20: the caller's buffer */                                                                                     \
    X(GetEncodedCertificate, 28, Custom, bool,                                                                        \
      (CertificateHandle certificate, std::uint8_t* buffer, std::uint32_t* length), (certificate, buffer, length),    \
      (Handle, Number, Number), (BytesOrNull, Number))                                                                \
    /* 21 */                                                                                                          \
    X(GetCertificateText, 30, Query, bool,                                                                            \
      (CertificateHandle certificate, Zarvena::CStringProxy fieldName, Zarvena::CWStringProxy* text),                 \
      (certificate, fieldName, text),                                                                                 \
      (Handle, StringOrNull), (Wide))                                                                                 \
    /* 22: the result is whether a certificate came back */                                                           \
    X(FindCertificate, 32, Custom, bool,                                                                              \
      (const Zarvena::CBlob& encoded, StoreHandle* store, CertificateHandle* certificate),                            \
      (encoded, store, certificate),                                                                                  \
      (BytesOrNull), (Handle, Handle))                                                                                \
    /* 23 */                                                                                                          \
    X(FreeCertificate, 34, Release, bool,                                                                             \
      (CertificateHandle certificate), (certificate),                                                                 \
      (Handle), (Integer))                                                                                            \
    /* 24 */                                                                                                          \
    X(GetErrorText, 48, Query, bool,                                                                                  \
      (std::uint32_t code, Zarvena::CWStringProxy* text), (code, text),                                               \
      (Number), (Wide))                                                                                               \
    /* 25 */                                                                                                          \
    X(GetLanguage, 50, Query, bool,                                                                                   \
      (Zarvena::CWStringProxy* tag), (tag),                                                                           \
      (Number), (Wide))                                                                                               \
    /* 26: the result travels as the text "true" or "false" */                                                        \
    X(RegisterDefaultHandler, 52, Custom, bool,                                                                       \
      (Zarvena::CStringProxy productName, std::uint32_t majorVersion, std::uint32_t track),                           \
      (productName, majorVersion, track),                                                                             \
      (StringOrNull, Number, Number), (String))                                                                       \
    /* 27: the flag is set unless the core clears it */                                                               \
    X(GetShowHostWindow, 54, Custom, bool,                                                                            \
      (std::uint8_t* flag), (flag),                                                                                   \
      (Number), (Number))                                                                                             \
    /* 28: the caller's buffer; only images are served */                                                             \
    X(ReadFileData, 56, Custom, bool,                                                                                 \
      (const char* path, std::uint8_t* buffer, std::uint32_t* length), (path, buffer, length),                        \
      (StringOrNull, Number, Number), (BytesOrNull, Number, Number))                                                  \
    /* 29 */                                                                                                          \
    X(GetImageSize, 58, Checked, bool,                                                                                \
      (const char* path, std::uint32_t* width, std::uint32_t* height), (path, width, height),                         \
      (StringOrNull), (Number, Number, Number))
// clang-format on

// ZV_CORE_SELECT(kind, (custom), (plain)): the first text for Custom
// operations, the second for those the generic layer carries.
#define ZV_CORE_UNPAREN(...) __VA_ARGS__
#define ZV_CORE_SELECT(kind, custom, plain) ZV_CORE_SELECT_##kind(custom, plain)
#define ZV_CORE_SELECT_Custom(custom, plain) ZV_CORE_UNPAREN custom
#define ZV_CORE_SELECT_Query(custom, plain) ZV_CORE_UNPAREN plain
#define ZV_CORE_SELECT_Checked(custom, plain) ZV_CORE_UNPAREN plain
#define ZV_CORE_SELECT_Status(custom, plain) ZV_CORE_UNPAREN plain
#define ZV_CORE_SELECT_Release(custom, plain) ZV_CORE_UNPAREN plain
