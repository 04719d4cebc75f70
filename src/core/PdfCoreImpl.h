#pragma once

#include "contracts/PdfCore.h"

namespace zv::core {

// The one implementation of IPdfCore. It holds no data: everything that
// outlives a call lives in the caller's contexts and handles, the settings
// or the language index.
class PdfCoreImpl final : public IPdfCore {
public:
    bool ShowAboutDialog(WindowId parent, std::int32_t* languageIndex) override;
    std::uint32_t SelectCertificate(WindowId parent, StoreHandle* store, CertificateHandle* certificate,
                                    Zarvena::CWStringProxy* tspAddress, std::int32_t* cadesType,
                                    std::int32_t* appearanceType, Zarvena::CStringProxy* logoPath,
                                    std::int32_t* messageCode) override;
    bool ShowValidationStatus(WindowId parent, std::uint32_t bitmapId,
                              const Zarvena::CWStringProxy& statusText) override;
    std::uint32_t ShowSignatureProperties(WindowId parent, const std::uint8_t* certificates,
                                          std::uint32_t totalLength, const std::uint32_t* lengths,
                                          std::uint32_t count, const std::uint8_t* token, std::uint32_t tokenLength,
                                          const Zarvena::CWStringProxy* texts, std::uint32_t bitmapId,
                                          const Zarvena::CWStringProxy& statusText, std::int32_t* userAction,
                                          std::int32_t* messageCode) override;
    bool GetSignatureSize(std::uint32_t* size) override;
    bool CreateSignContext(SignContext** context) override;
    std::uint32_t BeginSign(CertificateHandle certificate, const char16_t* pin, WindowId parent,
                            std::uint8_t interactive, const SignOptions& options, SignContext* context,
                            std::int32_t* messageCode) override;
    std::uint32_t UpdateSign(SignContext* context, const std::uint8_t* data, std::uint32_t length,
                             std::uint8_t final, std::int32_t* messageCode) override;
    std::uint32_t FinishSign(SignContext* context, std::int32_t cadesType, Zarvena::CBlob* signature,
                             std::int32_t* messageCode) override;
    bool DestroySignContext(SignContext* context) override;
    bool CreateVerifyContext(VerifyContext** context) override;
    std::uint32_t BeginVerify(const std::uint8_t* certificate, std::uint32_t certificateLength,
                              const std::uint8_t* signature, std::uint32_t signatureLength, VerifyContext* context,
                              Zarvena::CStringProxy* timestampTime, std::int32_t* cadesType,
                              std::int32_t* messageCode) override;
    std::uint32_t GetTimestampToken(VerifyContext* context, std::uint8_t* buffer, std::uint32_t* length,
                                    std::int32_t* messageCode) override;
    std::uint32_t UpdateVerify(VerifyContext* context, const std::uint8_t* data, std::uint32_t length,
                               std::uint8_t final, std::int32_t* messageCode) override;
    bool GetVerifyResult(VerifyContext* context, VerifyResult* result) override;
    bool DestroyVerifyContext(VerifyContext* context) override;
    bool CloseCertificateStore(StoreHandle store, std::uint32_t flags) override;
    std::uint32_t ExportCertificates(Zarvena::CBlob* certificates, Zarvena::CBlob* lengths,
                                     std::int32_t* messageCode) override;
    bool GetCertificateChain(CertificateHandle certificate, Zarvena::CBlob* certificates,
                             Zarvena::CBlob* lengths) override;
    bool GetEncodedCertificate(CertificateHandle certificate, std::uint8_t* buffer, std::uint32_t* length) override;
    bool GetCertificateText(CertificateHandle certificate, Zarvena::CStringProxy fieldName,
                            Zarvena::CWStringProxy* text) override;
    bool FindCertificate(const Zarvena::CBlob& encoded, StoreHandle* store, CertificateHandle* certificate) override;
    bool FreeCertificate(CertificateHandle certificate) override;
    bool GetErrorText(std::uint32_t code, Zarvena::CWStringProxy* text) override;
    bool GetLanguage(Zarvena::CWStringProxy* tag) override;
    bool RegisterDefaultHandler(Zarvena::CStringProxy productName, std::uint32_t majorVersion,
                                std::uint32_t track) override;
    bool GetShowHostWindow(std::uint8_t* flag) override;
    bool ReadFileData(const char* path, std::uint8_t* buffer, std::uint32_t* length) override;
    bool GetImageSize(const char* path, std::uint32_t* width, std::uint32_t* height) override;
};

}  // namespace zv::core
