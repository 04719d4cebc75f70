#pragma once

#include "contracts/PdfCore.h"
#include "ipc/client/IpcClient.h"
#include "ipc/client/ProxyHost.h"

namespace zv::ipc {

// The core interface over the broker's channel: every operation is one
// request and one reply. The plug-in calls it exactly as it calls the core;
// only failures differ. An exchange that fails gives the operation's failure
// value: false for boolean operations, and for result-code operations message
// code 133 with the negative IpcStatus as the result.
//
// Certificates, stores and contexts live in the broker; the handles this
// object hands out are the broker's 32-bit keys and mean nothing here.
class CoreProxy final : public zv::core::IPdfCore {
public:
    // `host`, when given, keeps the host's windows alive during the dialog
    // operations and shows failures of their worker thread.
    explicit CoreProxy(IpcClient& client, ProxyHost* host = nullptr) : client_(client), host_(host) {}
    CoreProxy(const CoreProxy&) = delete;
    CoreProxy& operator=(const CoreProxy&) = delete;
    ~CoreProxy() = default;

    bool ShowAboutDialog(core::WindowId parent, std::int32_t* languageIndex) override;
    std::uint32_t SelectCertificate(core::WindowId parent, core::StoreHandle* store,
                                    core::CertificateHandle* certificate, Zarvena::CWStringProxy* tspAddress,
                                    std::int32_t* cadesType, std::int32_t* appearanceType,
                                    Zarvena::CStringProxy* logoPath, std::int32_t* messageCode) override;
    bool ShowValidationStatus(core::WindowId parent, std::uint32_t bitmapId,
                              const Zarvena::CWStringProxy& statusText) override;
    std::uint32_t ShowSignatureProperties(core::WindowId parent, const std::uint8_t* certificates,
                                          std::uint32_t totalLength, const std::uint32_t* lengths,
                                          std::uint32_t count, const std::uint8_t* token, std::uint32_t tokenLength,
                                          const Zarvena::CWStringProxy* texts, std::uint32_t bitmapId,
                                          const Zarvena::CWStringProxy& statusText, std::int32_t* userAction,
                                          std::int32_t* messageCode) override;
    bool GetSignatureSize(std::uint32_t* size) override;
    bool CreateSignContext(core::SignContext** context) override;
    std::uint32_t BeginSign(core::CertificateHandle certificate, const char16_t* pin, core::WindowId parent,
                            std::uint8_t interactive, const core::SignOptions& options, core::SignContext* context,
                            std::int32_t* messageCode) override;
    std::uint32_t UpdateSign(core::SignContext* context, const std::uint8_t* data, std::uint32_t length,
                             std::uint8_t final, std::int32_t* messageCode) override;
    std::uint32_t FinishSign(core::SignContext* context, std::int32_t cadesType, Zarvena::CBlob* signature,
                             std::int32_t* messageCode) override;
    bool DestroySignContext(core::SignContext* context) override;
    bool CreateVerifyContext(core::VerifyContext** context) override;
    std::uint32_t BeginVerify(const std::uint8_t* certificate, std::uint32_t certificateLength,
                              const std::uint8_t* signature, std::uint32_t signatureLength,
                              core::VerifyContext* context, Zarvena::CStringProxy* timestampTime,
                              std::int32_t* cadesType, std::int32_t* messageCode) override;
    std::uint32_t GetTimestampToken(core::VerifyContext* context, std::uint8_t* buffer, std::uint32_t* length,
                                    std::int32_t* messageCode) override;
    std::uint32_t UpdateVerify(core::VerifyContext* context, const std::uint8_t* data, std::uint32_t length,
                               std::uint8_t final, std::int32_t* messageCode) override;
    bool GetVerifyResult(core::VerifyContext* context, core::VerifyResult* result) override;
    bool DestroyVerifyContext(core::VerifyContext* context) override;
    bool CloseCertificateStore(core::StoreHandle store, std::uint32_t flags) override;
    std::uint32_t ExportCertificates(Zarvena::CBlob* certificates, Zarvena::CBlob* lengths,
                                     std::int32_t* messageCode) override;
    bool GetCertificateChain(core::CertificateHandle certificate, Zarvena::CBlob* certificates,
                             Zarvena::CBlob* lengths) override;
    bool GetEncodedCertificate(core::CertificateHandle certificate, std::uint8_t* buffer,
                               std::uint32_t* length) override;
    bool GetCertificateText(core::CertificateHandle certificate, Zarvena::CStringProxy fieldName,
                            Zarvena::CWStringProxy* text) override;
    bool FindCertificate(const Zarvena::CBlob& encoded, core::StoreHandle* store,
                         core::CertificateHandle* certificate) override;
    bool FreeCertificate(core::CertificateHandle certificate) override;
    bool GetErrorText(std::uint32_t code, Zarvena::CWStringProxy* text) override;
    bool GetLanguage(Zarvena::CWStringProxy* tag) override;
    bool RegisterDefaultHandler(Zarvena::CStringProxy productName, std::uint32_t majorVersion,
                                std::uint32_t track) override;
    bool GetShowHostWindow(std::uint8_t* flag) override;
    bool ReadFileData(const char* path, std::uint8_t* buffer, std::uint32_t* length) override;
    bool GetImageSize(const char* path, std::uint32_t* width, std::uint32_t* height) override;

private:
    void reportThreadFailure(std::uint32_t systemError);

    IpcClient& client_;
    ProxyHost* host_;
};

}  // namespace zv::ipc
