#include "ipc/MessageTable.h"

#include <array>

#include "ipc/MessageIds.h"

namespace zv::ipc {
namespace {

constexpr Slot kInteger{Tag::Integer, Tag::Integer};
constexpr Slot kNumber{Tag::ULong, Tag::ULong};
constexpr Slot kHandle{Tag::Handle, Tag::Handle};
constexpr Slot kString{Tag::String, Tag::String};
constexpr Slot kStringOrNull{Tag::String, Tag::NullString};
constexpr Slot kWide{Tag::WideString, Tag::WideString};
constexpr Slot kWideOrNull{Tag::WideString, Tag::NullWideString};
constexpr Slot kBytes{Tag::Bytes, Tag::Bytes};
constexpr Slot kBytesOrNull{Tag::Bytes, Tag::NullBytes};

// Request and reply layouts, in message order.
constexpr std::array kShowAboutDialogRq{kHandle, kNumber};
constexpr std::array kShowAboutDialogRp{kInteger, kInteger};
constexpr std::array kShowValidationStatusRq{kHandle, kNumber, kWideOrNull};
constexpr std::array kShowValidationStatusRp{kNumber};
constexpr std::array kCreateVerifyContextRq{kNumber};
constexpr std::array kCreateVerifyContextRp{kHandle};
constexpr std::array kBeginVerifyRq{kBytesOrNull, kBytesOrNull, kHandle};
constexpr std::array kBeginVerifyRp{kBytes, kNumber, kNumber, kNumber};
constexpr std::array kGetTimestampTokenRq{kHandle, kNumber, kNumber};
constexpr std::array kGetTimestampTokenRp{kBytesOrNull, kNumber, kNumber, kNumber};
constexpr std::array kUpdateVerifyRq{kHandle, kBytesOrNull, kNumber};
constexpr std::array kUpdateVerifyRp{kNumber, kNumber};
constexpr std::array kGetVerifyResultRq{kHandle};
constexpr std::array kGetVerifyResultRp{kBytes};
constexpr std::array kDestroyVerifyContextRq{kHandle};
constexpr std::array kAcknowledgeRp{kInteger};
constexpr std::array kShowSignaturePropertiesRq{kHandle,      kBytesOrNull, kBytesOrNull, kBytesOrNull,
                                                kWideOrNull,  kBytesOrNull, kNumber,      kWideOrNull};
constexpr std::array kShowSignaturePropertiesRp{kNumber, kNumber, kNumber};
constexpr std::array kCloseCertificateStoreRq{kHandle, kNumber};
constexpr std::array kSelectCertificateRq{kHandle, kHandle, kHandle};
constexpr std::array kSelectCertificateRp{kHandle, kHandle, kWide, kNumber, kNumber, kString, kNumber, kNumber};
constexpr std::array kExportCertificatesRq{kNumber};
constexpr std::array kExportCertificatesRp{kBytesOrNull, kBytesOrNull, kNumber, kNumber};
constexpr std::array kGetCertificateChainRq{kHandle};
constexpr std::array kGetCertificateChainRp{kBytesOrNull, kBytesOrNull};
constexpr std::array kGetEncodedCertificateRq{kHandle, kNumber, kNumber};
constexpr std::array kGetEncodedCertificateRp{kBytesOrNull, kNumber};
constexpr std::array kGetCertificateTextRq{kHandle, kStringOrNull};
constexpr std::array kGetCertificateTextRp{kWide};
constexpr std::array kFindCertificateRq{kBytesOrNull};
constexpr std::array kFindCertificateRp{kHandle, kHandle};
constexpr std::array kFreeCertificateRq{kHandle};
constexpr std::array kGetSignatureSizeRq{kNumber};
constexpr std::array kGetSignatureSizeRp{kNumber};
constexpr std::array kCreateSignContextRq{kNumber};
constexpr std::array kCreateSignContextRp{kHandle};
constexpr std::array kBeginSignRq{kHandle,      kWideOrNull, kHandle, kNumber, kWideOrNull,
                                  kWideOrNull,  kWideOrNull, kNumber, kNumber, kHandle};
constexpr std::array kBeginSignRp{kNumber, kNumber};
constexpr std::array kUpdateSignRq{kHandle, kBytesOrNull, kNumber};
constexpr std::array kUpdateSignRp{kNumber, kNumber};
constexpr std::array kFinishSignRq{kHandle, kNumber};
constexpr std::array kFinishSignRp{kBytesOrNull, kNumber, kNumber};
constexpr std::array kDestroySignContextRq{kHandle};
constexpr std::array kGetErrorTextRq{kNumber};
constexpr std::array kGetErrorTextRp{kWide};
constexpr std::array kGetLanguageRq{kNumber};
constexpr std::array kGetLanguageRp{kWide};
constexpr std::array kRegisterDefaultHandlerRq{kStringOrNull, kNumber, kNumber};
constexpr std::array kRegisterDefaultHandlerRp{kString};
constexpr std::array kGetShowHostWindowRq{kNumber};
constexpr std::array kGetShowHostWindowRp{kNumber};
constexpr std::array kReadFileDataRq{kStringOrNull, kNumber, kNumber};
constexpr std::array kReadFileDataRp{kBytesOrNull, kNumber, kNumber};
constexpr std::array kGetImageSizeRq{kStringOrNull};
constexpr std::array kGetImageSizeRp{kNumber, kNumber, kNumber};

const std::array<MessageSpec, 29> kTable{{
    {request::ShowAboutDialog, "ShowAboutDialog", kShowAboutDialogRq, kShowAboutDialogRp},
    {request::ShowValidationStatus, "ShowValidationStatus", kShowValidationStatusRq, kShowValidationStatusRp},
    {request::CreateVerifyContext, "CreateVerifyContext", kCreateVerifyContextRq, kCreateVerifyContextRp},
    {request::BeginVerify, "BeginVerify", kBeginVerifyRq, kBeginVerifyRp},
    {request::GetTimestampToken, "GetTimestampToken", kGetTimestampTokenRq, kGetTimestampTokenRp},
    {request::UpdateVerify, "UpdateVerify", kUpdateVerifyRq, kUpdateVerifyRp},
    {request::GetVerifyResult, "GetVerifyResult", kGetVerifyResultRq, kGetVerifyResultRp},
    {request::DestroyVerifyContext, "DestroyVerifyContext", kDestroyVerifyContextRq, kAcknowledgeRp},
    {request::ShowSignatureProperties, "ShowSignatureProperties", kShowSignaturePropertiesRq,
     kShowSignaturePropertiesRp},
    {request::CloseCertificateStore, "CloseCertificateStore", kCloseCertificateStoreRq, kAcknowledgeRp},
    {request::SelectCertificate, "SelectCertificate", kSelectCertificateRq, kSelectCertificateRp},
    {request::ExportCertificates, "ExportCertificates", kExportCertificatesRq, kExportCertificatesRp},
    {request::GetCertificateChain, "GetCertificateChain", kGetCertificateChainRq, kGetCertificateChainRp},
    {request::GetEncodedCertificate, "GetEncodedCertificate", kGetEncodedCertificateRq, kGetEncodedCertificateRp},
    {request::GetCertificateText, "GetCertificateText", kGetCertificateTextRq, kGetCertificateTextRp},
    {request::FindCertificate, "FindCertificate", kFindCertificateRq, kFindCertificateRp},
    {request::FreeCertificate, "FreeCertificate", kFreeCertificateRq, kAcknowledgeRp},
    {request::GetSignatureSize, "GetSignatureSize", kGetSignatureSizeRq, kGetSignatureSizeRp},
    {request::CreateSignContext, "CreateSignContext", kCreateSignContextRq, kCreateSignContextRp},
    {request::BeginSign, "BeginSign", kBeginSignRq, kBeginSignRp},
    {request::UpdateSign, "UpdateSign", kUpdateSignRq, kUpdateSignRp},
    {request::FinishSign, "FinishSign", kFinishSignRq, kFinishSignRp},
    {request::DestroySignContext, "DestroySignContext", kDestroySignContextRq, kAcknowledgeRp},
    {request::GetErrorText, "GetErrorText", kGetErrorTextRq, kGetErrorTextRp},
    {request::GetLanguage, "GetLanguage", kGetLanguageRq, kGetLanguageRp},
    {request::RegisterDefaultHandler, "RegisterDefaultHandler", kRegisterDefaultHandlerRq,
     kRegisterDefaultHandlerRp},
    {request::GetShowHostWindow, "GetShowHostWindow", kGetShowHostWindowRq, kGetShowHostWindowRp},
    {request::ReadFileData, "ReadFileData", kReadFileDataRq, kReadFileDataRp},
    {request::GetImageSize, "GetImageSize", kGetImageSizeRq, kGetImageSizeRp},
}};

}  // namespace

std::span<const MessageSpec> messageTable() { return kTable; }

const MessageSpec* findRequest(std::uint32_t requestId) {
    for (const MessageSpec& spec : kTable)
        if (spec.requestId == requestId) return &spec;
    return nullptr;
}

ArgumentCheck checkArguments(const std::vector<Value>& values, std::span<const Slot> slots) {
    if (values.size() != slots.size()) return ArgumentCheck::CountError;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (values[i].tag != slots[i].tag && values[i].tag != slots[i].nullTag) return ArgumentCheck::TagError;
    return ArgumentCheck::Ok;
}

}  // namespace zv::ipc
