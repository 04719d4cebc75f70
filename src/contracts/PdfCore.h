#pragma once

// The signature core's one interface. Every other component reaches the core
// only through this table of operations; the slot order and the argument
// order are fixed, because the broker and the plug-in's proxy mirror them.

#include <cstdint>

#include "zvlib/CBlob.h"
#include "zvlib/CStringProxy.h"
#include "zvlib/CWStringProxy.h"
#include "zvlib/Export.h"

// Opaque objects handed out by the core; freed only through it.
struct ZvCertificate;
struct ZvCertStore;

namespace zv::core {

// Native window id (an X11 window id); 0 means no parent.
using WindowId = std::uintptr_t;
using CertificateHandle = ZvCertificate*;
using StoreHandle = ZvCertStore*;

struct SignContext;
struct VerifyContext;

// Time-stamp options of one signing; read only during BeginSign.
struct SignOptions {
    Zarvena::CWStringProxy tspAddress;
    Zarvena::CWStringProxy tspUser;
    Zarvena::CWStringProxy tspPassword;
    std::uint8_t useTsp = 0;
    std::uint8_t tspAuthentication = 0;
};

struct VerifyResult {
    std::int32_t DigestValidity = 0;
    std::int32_t TrustFlags = 0;
    std::int32_t SignatureValidity = 0;
    std::int32_t IdentityStatus = 0;
};

enum CadesType : std::int32_t {
    CadesNone = -1,
    CadesBes = 1,
    CadesT = 5,
    CadesXLongType1 = 93,
};

enum AppearanceType : std::int32_t {
    AppearanceOrdinary = 2,
    AppearanceStatutory = 4,
};

// User actions of ShowSignatureProperties.
enum PropertiesAction : std::int32_t {
    ActionClose = 0,
    ActionValidate = 1,
    ActionViewSignedVersion = 3,
};

class IPdfCore {
public:
    // 1
    virtual bool ShowAboutDialog(WindowId parent, std::int32_t* languageIndex) = 0;
    // 2
    virtual std::uint32_t SelectCertificate(WindowId parent, StoreHandle* store, CertificateHandle* certificate,
                                            Zarvena::CWStringProxy* tspAddress, std::int32_t* cadesType,
                                            std::int32_t* appearanceType, Zarvena::CStringProxy* logoPath,
                                            std::int32_t* messageCode) = 0;
    // 3
    virtual bool ShowValidationStatus(WindowId parent, std::uint32_t bitmapId,
                                      const Zarvena::CWStringProxy& statusText) = 0;
    // 4: texts holds at least five entries (signer, date, location, contact, reason).
    virtual std::uint32_t ShowSignatureProperties(WindowId parent, const std::uint8_t* certificates,
                                                  std::uint32_t totalLength, const std::uint32_t* lengths,
                                                  std::uint32_t count, const std::uint8_t* token,
                                                  std::uint32_t tokenLength, const Zarvena::CWStringProxy* texts,
                                                  std::uint32_t bitmapId, const Zarvena::CWStringProxy& statusText,
                                                  std::int32_t* userAction, std::int32_t* messageCode) = 0;
    // 5
    virtual bool GetSignatureSize(std::uint32_t* size) = 0;
    // 6
    virtual bool CreateSignContext(SignContext** context) = 0;
    // 7
    virtual std::uint32_t BeginSign(CertificateHandle certificate, const char16_t* pin, WindowId parent,
                                    std::uint8_t interactive, const SignOptions& options, SignContext* context,
                                    std::int32_t* messageCode) = 0;
    // 8
    virtual std::uint32_t UpdateSign(SignContext* context, const std::uint8_t* data, std::uint32_t length,
                                     std::uint8_t final, std::int32_t* messageCode) = 0;
    // 9
    virtual std::uint32_t FinishSign(SignContext* context, std::int32_t cadesType, Zarvena::CBlob* signature,
                                     std::int32_t* messageCode) = 0;
    // 10
    virtual bool DestroySignContext(SignContext* context) = 0;
    // 11
    virtual bool CreateVerifyContext(VerifyContext** context) = 0;
    // 12
    virtual std::uint32_t BeginVerify(const std::uint8_t* certificate, std::uint32_t certificateLength,
                                      const std::uint8_t* signature, std::uint32_t signatureLength,
                                      VerifyContext* context, Zarvena::CStringProxy* timestampTime,
                                      std::int32_t* cadesType, std::int32_t* messageCode) = 0;
    // 13
    virtual std::uint32_t GetTimestampToken(VerifyContext* context, std::uint8_t* buffer, std::uint32_t* length,
                                            std::int32_t* messageCode) = 0;
    // 14
    virtual std::uint32_t UpdateVerify(VerifyContext* context, const std::uint8_t* data, std::uint32_t length,
                                       std::uint8_t final, std::int32_t* messageCode) = 0;
    // 15
    virtual bool GetVerifyResult(VerifyContext* context, VerifyResult* result) = 0;
    // 16
    virtual bool DestroyVerifyContext(VerifyContext* context) = 0;
    // 17
    virtual bool CloseCertificateStore(StoreHandle store, std::uint32_t flags) = 0;
    // 18
    virtual std::uint32_t ExportCertificates(Zarvena::CBlob* certificates, Zarvena::CBlob* lengths,
                                             std::int32_t* messageCode) = 0;
    // 19
    virtual bool GetCertificateChain(CertificateHandle certificate, Zarvena::CBlob* certificates,
                                     Zarvena::CBlob* lengths) = 0;
    // 20
    virtual bool GetEncodedCertificate(CertificateHandle certificate, std::uint8_t* buffer,
                                       std::uint32_t* length) = 0;
    // 21
    virtual bool GetCertificateText(CertificateHandle certificate, Zarvena::CStringProxy fieldName,
                                    Zarvena::CWStringProxy* text) = 0;
    // 22
    virtual bool FindCertificate(const Zarvena::CBlob& encoded, StoreHandle* store,
                                 CertificateHandle* certificate) = 0;
    // 23
    virtual bool FreeCertificate(CertificateHandle certificate) = 0;
    // 24
    virtual bool GetErrorText(std::uint32_t code, Zarvena::CWStringProxy* text) = 0;
    // 25
    virtual bool GetLanguage(Zarvena::CWStringProxy* tag) = 0;
    // 26
    virtual bool RegisterDefaultHandler(Zarvena::CStringProxy productName, std::uint32_t majorVersion,
                                        std::uint32_t track) = 0;
    // 27
    virtual bool GetShowHostWindow(std::uint8_t* flag) = 0;
    // 28
    virtual bool ReadFileData(const char* path, std::uint8_t* buffer, std::uint32_t* length) = 0;
    // 29
    virtual bool GetImageSize(const char* path, std::uint32_t* width, std::uint32_t* height) = 0;

protected:
    ~IPdfCore() = default;
};

}  // namespace zv::core

extern "C" {
// The library's one export: the process-wide core object, the same at every call.
ZV_EXPORT zv::core::IPdfCore* GetPdfCoreInterface();
using GetPdfCoreInterfaceFn = zv::core::IPdfCore* (*)();
}
