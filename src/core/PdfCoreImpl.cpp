#include "core/PdfCoreImpl.h"

#include "core/FileData.h"
#include "core/InvalidUse.h"
#include "core/Settings.h"
#include "zvlib/SystemErrorText.h"

namespace zv::core {

// Operations whose engines are not in this build answer as invalid use and
// never pretend to succeed.

bool PdfCoreImpl::ShowAboutDialog(WindowId, std::int32_t*) { return false; }

std::uint32_t PdfCoreImpl::SelectCertificate(WindowId, StoreHandle*, CertificateHandle*, Zarvena::CWStringProxy*,
                                             std::int32_t*, std::int32_t*, Zarvena::CStringProxy*,
                                             std::int32_t* messageCode) {
    if (messageCode != nullptr) *messageCode = 0;
    return invalidUse(messageCode);
}

bool PdfCoreImpl::ShowValidationStatus(WindowId, std::uint32_t, const Zarvena::CWStringProxy&) { return false; }

std::uint32_t PdfCoreImpl::ShowSignatureProperties(WindowId, const std::uint8_t*, std::uint32_t,
                                                   const std::uint32_t*, std::uint32_t, const std::uint8_t*,
                                                   std::uint32_t, const Zarvena::CWStringProxy*, std::uint32_t,
                                                   const Zarvena::CWStringProxy&, std::int32_t* userAction,
                                                   std::int32_t* messageCode) {
    if (userAction != nullptr) *userAction = ActionClose;
    if (messageCode != nullptr) *messageCode = 0;
    return 0;
}

bool PdfCoreImpl::GetSignatureSize(std::uint32_t* size) {
    if (size != nullptr) *size = signatureSize();
    return true;
}

bool PdfCoreImpl::CreateSignContext(SignContext** context) {
    if (context != nullptr) *context = nullptr;
    return false;
}

std::uint32_t PdfCoreImpl::BeginSign(CertificateHandle, const char16_t*, WindowId, std::uint8_t,
                                     const SignOptions&, SignContext*, std::int32_t* messageCode) {
    return invalidUse(messageCode);
}

std::uint32_t PdfCoreImpl::UpdateSign(SignContext*, const std::uint8_t*, std::uint32_t, std::uint8_t,
                                      std::int32_t* messageCode) {
    return invalidUse(messageCode);
}

std::uint32_t PdfCoreImpl::FinishSign(SignContext*, std::int32_t, Zarvena::CBlob*, std::int32_t* messageCode) {
    return invalidUse(messageCode);
}

bool PdfCoreImpl::DestroySignContext(SignContext*) { return false; }

bool PdfCoreImpl::CreateVerifyContext(VerifyContext** context) {
    if (context != nullptr) *context = nullptr;
    return false;
}

std::uint32_t PdfCoreImpl::BeginVerify(const std::uint8_t*, std::uint32_t, const std::uint8_t*, std::uint32_t,
                                       VerifyContext*, Zarvena::CStringProxy*, std::int32_t*,
                                       std::int32_t* messageCode) {
    if (messageCode != nullptr) *messageCode = 0;
    return invalidUse(messageCode);
}

std::uint32_t PdfCoreImpl::GetTimestampToken(VerifyContext*, std::uint8_t*, std::uint32_t*,
                                             std::int32_t* messageCode) {
    return invalidUse(messageCode);
}

std::uint32_t PdfCoreImpl::UpdateVerify(VerifyContext*, const std::uint8_t*, std::uint32_t, std::uint8_t,
                                        std::int32_t* messageCode) {
    return invalidUse(messageCode);
}

bool PdfCoreImpl::GetVerifyResult(VerifyContext*, VerifyResult*) { return false; }

bool PdfCoreImpl::DestroyVerifyContext(VerifyContext*) { return false; }

bool PdfCoreImpl::CloseCertificateStore(StoreHandle, std::uint32_t) { return false; }

std::uint32_t PdfCoreImpl::ExportCertificates(Zarvena::CBlob*, Zarvena::CBlob*, std::int32_t* messageCode) {
    if (messageCode != nullptr) *messageCode = 0;
    return invalidUse(messageCode);
}

bool PdfCoreImpl::GetCertificateChain(CertificateHandle, Zarvena::CBlob*, Zarvena::CBlob*) { return false; }

bool PdfCoreImpl::GetEncodedCertificate(CertificateHandle, std::uint8_t*, std::uint32_t*) { return false; }

bool PdfCoreImpl::GetCertificateText(CertificateHandle, Zarvena::CStringProxy, Zarvena::CWStringProxy*) {
    return false;
}

bool PdfCoreImpl::FindCertificate(const Zarvena::CBlob&, StoreHandle* store, CertificateHandle* certificate) {
    if (store != nullptr) *store = nullptr;
    if (certificate != nullptr) *certificate = nullptr;
    return false;
}

bool PdfCoreImpl::FreeCertificate(CertificateHandle) { return false; }

bool PdfCoreImpl::GetErrorText(std::uint32_t code, Zarvena::CWStringProxy* text) {
    if (text != nullptr) *text = Zarvena::systemErrorText(code);
    return true;
}

bool PdfCoreImpl::GetLanguage(Zarvena::CWStringProxy* tag) { return getLanguage(tag); }

bool PdfCoreImpl::RegisterDefaultHandler(Zarvena::CStringProxy productName, std::uint32_t majorVersion,
                                         std::uint32_t track) {
    return registerDefaultHandler(productName.str(), majorVersion, track);
}

bool PdfCoreImpl::GetShowHostWindow(std::uint8_t* flag) { return getShowHostWindow(flag); }

bool PdfCoreImpl::ReadFileData(const char* path, std::uint8_t* buffer, std::uint32_t* length) {
    return readFileData(path, buffer, length);
}

bool PdfCoreImpl::GetImageSize(const char* path, std::uint32_t* width, std::uint32_t* height) {
    return imageSize(path, width, height);
}

}  // namespace zv::core

extern "C" ZV_EXPORT zv::core::IPdfCore* GetPdfCoreInterface() {
    static zv::core::PdfCoreImpl core;
    return &core;
}
