/*
 * Implements the core interface as a thin layer: most methods forward their arguments to the
 * matching free function, which does the checks, message codes and guarding. The few methods with
 * bodies of their own either report into an output pointer and return true, or wrap a call in
 * guardOr so that no exception leaves the interface. The object holds no state of its own, so the
 * single instance handed out by GetPdfCoreInterface serves every caller.
 */
#include "core/PdfCoreImpl.h"

#include "core/CertificateOperations.h"
#include "core/CertificateText.h"
#include "core/DialogOperations.h"
#include "core/FileData.h"
#include "core/Settings.h"
#include "core/SignEngine.h"
#include "core/VerifyEngine.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "zvlib/BoundaryGuard.h"
#include "zvlib/SystemErrorText.h"

namespace zv::core {

// The language in force after the dialog comes back through languageIndex.
bool PdfCoreImpl::ShowAboutDialog(WindowId parent, std::int32_t* languageIndex) {
    return showAboutDialog(parent, languageIndex);
}

std::uint32_t PdfCoreImpl::SelectCertificate(WindowId parent, StoreHandle* store, CertificateHandle* certificate,
                                             Zarvena::CWStringProxy* tspAddress, std::int32_t* cadesType,
                                             std::int32_t* appearanceType, Zarvena::CStringProxy* logoPath,
                                             std::int32_t* messageCode) {
    // Handles already held in store and certificate are released before the dialog opens, whatever
    // the outcome.
    return selectCertificate(parent, store, certificate, tspAddress, cadesType, appearanceType, logoPath, messageCode);
}

bool PdfCoreImpl::ShowValidationStatus(WindowId parent, std::uint32_t bitmapId,
                                       const Zarvena::CWStringProxy& statusText) {
    return showValidationStatus(parent, bitmapId, statusText);
}

// The unnamed parameter after certificates is not passed on; the lengths array alone delimits the
// encodings.
std::uint32_t PdfCoreImpl::ShowSignatureProperties(WindowId parent, const std::uint8_t* certificates, std::uint32_t,
                                                   const std::uint32_t* lengths, std::uint32_t count,
                                                   const std::uint8_t* token, std::uint32_t tokenLength,
                                                   const Zarvena::CWStringProxy* texts, std::uint32_t bitmapId,
                                                   const Zarvena::CWStringProxy& statusText, std::int32_t* userAction,
                                                   std::int32_t* messageCode) {
    return showSignatureProperties(parent, certificates, lengths, count, token, tokenLength, texts, bitmapId,
                                   statusText, userAction, messageCode);
}

// A null size is ignored, and the call still reports success.
bool PdfCoreImpl::GetSignatureSize(std::uint32_t* size) {
    if (size != nullptr) *size = signatureSize();
    return true;
}

bool PdfCoreImpl::CreateSignContext(SignContext** context) { return createSignContext(context); }

std::uint32_t PdfCoreImpl::BeginSign(CertificateHandle certificate, const char16_t* pin, WindowId parent,
                                     std::uint8_t interactive, const SignOptions& options, SignContext* context,
                                     std::int32_t* messageCode) {
    return beginSign(certificate, pin, parent, interactive, options, context, messageCode);
}

std::uint32_t PdfCoreImpl::UpdateSign(SignContext* context, const std::uint8_t* data, std::uint32_t length,
                                      std::uint8_t final, std::int32_t* messageCode) {
    return updateSign(context, data, length, final, messageCode);
}

std::uint32_t PdfCoreImpl::FinishSign(SignContext* context, std::int32_t cadesType, Zarvena::CBlob* signature,
                                      std::int32_t* messageCode) {
    return finishSign(context, cadesType, signature, messageCode);
}

bool PdfCoreImpl::DestroySignContext(SignContext* context) { return destroySignContext(context); }

bool PdfCoreImpl::CreateVerifyContext(VerifyContext** context) { return createVerifyContext(context); }

std::uint32_t PdfCoreImpl::BeginVerify(const std::uint8_t* certificate, std::uint32_t certificateLength,
                                       const std::uint8_t* signature, std::uint32_t signatureLength,
                                       VerifyContext* context, Zarvena::CStringProxy* timestampTime,
                                       std::int32_t* cadesType, std::int32_t* messageCode) {
    return beginVerify(certificate, certificateLength, signature, signatureLength, context, timestampTime, cadesType,
                       messageCode);
}

std::uint32_t PdfCoreImpl::GetTimestampToken(VerifyContext* context, std::uint8_t* buffer, std::uint32_t* length,
                                             std::int32_t* messageCode) {
    return getTimestampToken(context, buffer, length, messageCode);
}

std::uint32_t PdfCoreImpl::UpdateVerify(VerifyContext* context, const std::uint8_t* data, std::uint32_t length,
                                        std::uint8_t final, std::int32_t* messageCode) {
    return updateVerify(context, data, length, final, messageCode);
}

bool PdfCoreImpl::GetVerifyResult(VerifyContext* context, VerifyResult* result) {
    return getVerifyResult(context, result);
}

bool PdfCoreImpl::DestroyVerifyContext(VerifyContext* context) { return destroyVerifyContext(context); }

// Closes through the key layer and reports true whatever happens.
bool PdfCoreImpl::CloseCertificateStore(StoreHandle store, std::uint32_t flags) {
    pki::closeCertificateStore(store, flags);
    return true;
}

std::uint32_t PdfCoreImpl::ExportCertificates(Zarvena::CBlob* certificates, Zarvena::CBlob* lengths,
                                              std::int32_t* messageCode) {
    return exportCertificates(certificates, lengths, messageCode);
}

bool PdfCoreImpl::GetCertificateChain(CertificateHandle certificate, Zarvena::CBlob* certificates,
                                      Zarvena::CBlob* lengths) {
    return certificateChain(certificate, certificates, lengths);
}

bool PdfCoreImpl::GetEncodedCertificate(CertificateHandle certificate, std::uint8_t* buffer, std::uint32_t* length) {
    return encodedCertificate(certificate, buffer, length);
}

bool PdfCoreImpl::GetCertificateText(CertificateHandle certificate, Zarvena::CStringProxy fieldName,
                                     Zarvena::CWStringProxy* text) {
    // Null arguments are refused before the guard; an unknown field name also gives false and
    // leaves text unchanged.
    if (certificate == nullptr || text == nullptr) return false;
    return zv::guardOr(false, [&] {
        std::u16string line;
        // certificateText fills line only for a known field, so text is assigned only on success;
        // an exception in either step also gives false.
        if (!certificateText(pki::Certificate::share(certificate), fieldName.str(), line)) return false;
        *text = std::move(line);
        return true;
    });
}

bool PdfCoreImpl::FindCertificate(const Zarvena::CBlob& encoded, StoreHandle* store, CertificateHandle* certificate) {
    return findCertificate(encoded, store, certificate);
}

// Releases the handle through the key layer; the result is always true.
bool PdfCoreImpl::FreeCertificate(CertificateHandle certificate) {
    pki::freeCertificate(certificate);
    return true;
}

// Any code is looked up by systemErrorText; a null text is ignored and true is still returned.
bool PdfCoreImpl::GetErrorText(std::uint32_t code, Zarvena::CWStringProxy* text) {
    if (text != nullptr) *text = Zarvena::systemErrorText(code);
    return true;
}

bool PdfCoreImpl::GetLanguage(Zarvena::CWStringProxy* tag) { return getLanguage(tag); }

bool PdfCoreImpl::RegisterDefaultHandler(Zarvena::CStringProxy productName, std::uint32_t majorVersion,
                                         std::uint32_t track) {
    // The product name is passed on as a narrow string, with the version and track unchanged.
    return registerDefaultHandler(productName.str(), majorVersion, track);
}

bool PdfCoreImpl::GetShowHostWindow(std::uint8_t* flag) { return getShowHostWindow(flag); }

// A null buffer asks for the size; a buffer of exactly that size receives the contents.
bool PdfCoreImpl::ReadFileData(const char* path, std::uint8_t* buffer, std::uint32_t* length) {
    return readFileData(path, buffer, length);
}

// Only JPEG, GIF and PNG headers give a size; every other file gives false.
bool PdfCoreImpl::GetImageSize(const char* path, std::uint32_t* width, std::uint32_t* height) {
    return imageSize(path, width, height);
}

}  // namespace zv::core

// One static instance serves every call; it is built at the first call and lives until the process
// ends.
extern "C" ZV_EXPORT zv::core::IPdfCore* GetPdfCoreInterface() {
    static zv::core::PdfCoreImpl core;
    return &core;
}
