#include "ipc/client/CoreProxy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "contracts/MessageCodes.h"
#include "ipc/DebugLog.h"
#include "ipc/HandleKey.h"
#include "ipc/MessageIds.h"
#include "ipc/client/DialogExchange.h"

namespace zv::ipc {
namespace {

using Reply = std::vector<Value>;

// Texts of ShowSignatureProperties: the wire always carries six; the dialog
// reads five (signer, date, location, contact, reason).
constexpr std::size_t kWireTexts = 6;
constexpr std::size_t kUsedTexts = 5;

std::uint32_t handleKey(const void* handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    return value < kInvalidHandleKey ? static_cast<std::uint32_t>(value) : kInvalidHandleKey;
}

template <typename T>
T* fromKey(std::uint32_t key) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(key));
}

// X11 window ids fit the wire's word.
std::uint32_t windowWord(core::WindowId window) { return static_cast<std::uint32_t>(window); }

std::uint32_t statusResult(IpcStatus status) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(status)); }

void setCode(std::int32_t* messageCode, std::int32_t value) {
    if (messageCode != nullptr) *messageCode = value;
}

std::int32_t signedWord(const Value& value) { return static_cast<std::int32_t>(value.word); }

// A call that got no reply: the message code says so and the status is the
// result.
std::uint32_t ipcFailure(IpcStatus status, std::int32_t* messageCode) {
    setCode(messageCode, core::MsgIpc);
    return statusResult(status);
}

// UpdateSign and UpdateVerify: one chunk for the context; the core's result
// and message code.
std::uint32_t sendChunk(IpcClient& client, std::uint32_t requestId, const void* context, const std::uint8_t* data,
                        std::uint32_t length, std::uint8_t final, std::int32_t* messageCode) {
    Reply reply;
    const std::array args{Argument::handle(handleKey(context)), Argument::bytes(data, length),
                          Argument::flag(final != 0)};
    const IpcStatus status = client.call(requestId, args, reply);
    if (status != IpcReplied) return ipcFailure(status, messageCode);
    setCode(messageCode, signedWord(reply[1]));
    return reply[0].word;
}

// Little-endian 32-bit array as wire bytes.
std::vector<std::uint8_t> wordBytes(const std::uint32_t* words, std::size_t count) {
    std::vector<std::uint8_t> bytes(count * 4);
    for (std::size_t i = 0; i < count; ++i) storeWord(bytes.data() + 4 * i, words[i]);
    return bytes;
}

// Copies a reply buffer into the caller's, never more than it holds.
void copyOut(const Value& value, std::uint8_t* buffer, std::uint32_t capacity) {
    if (buffer == nullptr || value.isNull()) return;
    const std::size_t n = std::min<std::size_t>(value.bytes.size(), capacity);
    if (n != 0) std::memcpy(buffer, value.bytes.data(), n);
}

}  // namespace

void CoreProxy::reportThreadFailure(std::uint32_t systemError) {
    if (host_ != nullptr)
        host_->reportError(core::MsgThreading, systemError);
    else
        debugText("!! dialog worker thread could not be started");
}

bool CoreProxy::ShowAboutDialog(core::WindowId parent, std::int32_t* languageIndex) {
    const std::uint32_t index = languageIndex != nullptr && *languageIndex == 1 ? 1 : 0;
    IpcStatus status = IpcOk;
    Reply reply;
    const std::uint32_t threadError = runDialogExchange(
        [&] {
            const std::array args{Argument::handle(windowWord(parent)), Argument::number(index)};
            status = client_.call(request::ShowAboutDialog, args, reply);
        },
        host_);
    if (threadError != 0) {
        reportThreadFailure(threadError);
        return false;
    }
    if (status != IpcReplied) return false;
    if (languageIndex != nullptr) *languageIndex = reply[0].word != 0 ? 1 : 0;
    return true;
}

std::uint32_t CoreProxy::SelectCertificate(core::WindowId parent, core::StoreHandle* store,
                                           core::CertificateHandle* certificate, Zarvena::CWStringProxy* tspAddress,
                                           std::int32_t* cadesType, std::int32_t* appearanceType,
                                           Zarvena::CStringProxy* logoPath, std::int32_t* messageCode) {
    const std::uint32_t storeKey = handleKey(store != nullptr ? *store : nullptr);
    const std::uint32_t certificateKey = handleKey(certificate != nullptr ? *certificate : nullptr);
    IpcStatus status = IpcOk;
    Reply reply;
    const std::uint32_t threadError = runDialogExchange(
        [&] {
            const std::array args{Argument::handle(windowWord(parent)), Argument::handle(storeKey),
                                  Argument::handle(certificateKey)};
            status = client_.call(request::SelectCertificate, args, reply);
        },
        host_);
    if (threadError != 0) {
        setCode(messageCode, core::MsgThreading);
        return threadError;
    }
    if (status != IpcReplied) return ipcFailure(status, messageCode);
    if (store != nullptr) *store = fromKey<ZvCertStore>(reply[0].word);
    if (certificate != nullptr) *certificate = fromKey<ZvCertificate>(reply[1].word);
    if (tspAddress != nullptr) *tspAddress = reply[2].text;
    if (cadesType != nullptr) *cadesType = signedWord(reply[3]);
    if (appearanceType != nullptr) *appearanceType = signedWord(reply[4]);
    if (logoPath != nullptr) *logoPath = std::string(reply[5].narrow());
    setCode(messageCode, signedWord(reply[7]));
    return reply[6].word;
}

bool CoreProxy::ShowValidationStatus(core::WindowId parent, std::uint32_t bitmapId,
                                     const Zarvena::CWStringProxy& statusText) {
    IpcStatus status = IpcOk;
    Reply reply;
    const std::uint32_t threadError = runDialogExchange(
        [&] {
            const std::array args{Argument::handle(windowWord(parent)), Argument::number(bitmapId),
                                  Argument::wide(std::u16string_view(statusText.str()))};
            status = client_.call(request::ShowValidationStatus, args, reply);
        },
        host_);
    if (threadError != 0) {
        reportThreadFailure(threadError);
        return false;
    }
    return status == IpcReplied && reply[0].word == 0;
}

std::uint32_t CoreProxy::ShowSignatureProperties(core::WindowId parent, const std::uint8_t* certificates,
                                                 std::uint32_t totalLength, const std::uint32_t* lengths,
                                                 std::uint32_t count, const std::uint8_t* token,
                                                 std::uint32_t tokenLength, const Zarvena::CWStringProxy* texts,
                                                 std::uint32_t bitmapId, const Zarvena::CWStringProxy& statusText,
                                                 std::int32_t* userAction, std::int32_t* messageCode) {
    const std::vector<std::uint8_t> lengthBytes = lengths != nullptr ? wordBytes(lengths, count) : std::vector<std::uint8_t>();
    // The caller's array is only promised to hold the five texts the dialog
    // shows; the sixth wire entry travels empty.
    std::u16string joined;
    std::array<std::uint32_t, kWireTexts> textLengths{};
    if (texts != nullptr) {
        for (std::size_t i = 0; i < kUsedTexts; ++i) {
            joined += texts[i].str();
            textLengths[i] = static_cast<std::uint32_t>(texts[i].length());
        }
    }
    const std::vector<std::uint8_t> textLengthBytes = wordBytes(textLengths.data(), textLengths.size());

    IpcStatus status = IpcOk;
    Reply reply;
    const std::uint32_t threadError = runDialogExchange(
        [&] {
            const std::array args{
                Argument::handle(windowWord(parent)),
                Argument::bytes(certificates, totalLength),
                lengths != nullptr ? Argument::bytes(std::span(lengthBytes)) : Argument::bytes(nullptr, 0),
                Argument::bytes(token, tokenLength),
                texts != nullptr ? Argument::wide(std::u16string_view(joined)) : Argument::wide(nullptr),
                texts != nullptr ? Argument::bytes(std::span(textLengthBytes)) : Argument::bytes(nullptr, 0),
                Argument::number(bitmapId),
                Argument::wide(std::u16string_view(statusText.str())),
            };
            status = client_.call(request::ShowSignatureProperties, args, reply);
        },
        host_);
    if (threadError != 0) {
        setCode(messageCode, core::MsgThreading);
        return threadError;
    }
    if (status != IpcReplied) return ipcFailure(status, messageCode);
    if (userAction != nullptr) *userAction = signedWord(reply[0]);
    setCode(messageCode, signedWord(reply[2]));
    return reply[1].word;
}

bool CoreProxy::GetSignatureSize(std::uint32_t* size) {
    Reply reply;
    const std::array args{Argument::placeholder()};
    if (client_.call(request::GetSignatureSize, args, reply) != IpcReplied) return false;
    if (size != nullptr) *size = reply[0].word;
    return true;
}

bool CoreProxy::CreateSignContext(core::SignContext** context) {
    Reply reply;
    const std::array args{Argument::placeholder()};
    if (client_.call(request::CreateSignContext, args, reply) != IpcReplied) return false;
    if (context != nullptr) *context = fromKey<core::SignContext>(reply[0].word);
    return true;
}

std::uint32_t CoreProxy::BeginSign(core::CertificateHandle certificate, const char16_t* pin, core::WindowId parent,
                                   std::uint8_t interactive, const core::SignOptions& options,
                                   core::SignContext* context, std::int32_t* messageCode) {
    Reply reply;
    const std::array args{
        Argument::handle(handleKey(certificate)),
        Argument::wide(pin),
        Argument::handle(windowWord(parent)),
        Argument::flag(interactive != 0),
        Argument::wide(std::u16string_view(options.tspAddress.str())),
        Argument::wide(std::u16string_view(options.tspUser.str())),
        Argument::wide(std::u16string_view(options.tspPassword.str())),
        Argument::flag(options.useTsp != 0),
        Argument::flag(options.tspAuthentication != 0),
        Argument::handle(handleKey(context)),
    };
    const IpcStatus status = client_.call(request::BeginSign, args, reply);
    if (status != IpcReplied) return ipcFailure(status, messageCode);
    setCode(messageCode, signedWord(reply[1]));
    return reply[0].word;
}

std::uint32_t CoreProxy::UpdateSign(core::SignContext* context, const std::uint8_t* data, std::uint32_t length,
                                    std::uint8_t final, std::int32_t* messageCode) {
    return sendChunk(client_, request::UpdateSign, context, data, length, final, messageCode);
}

std::uint32_t CoreProxy::FinishSign(core::SignContext* context, std::int32_t cadesType, Zarvena::CBlob* signature,
                                    std::int32_t* messageCode) {
    Reply reply;
    const std::array args{Argument::handle(handleKey(context)),
                          Argument::number(static_cast<std::uint32_t>(cadesType))};
    const IpcStatus status = client_.call(request::FinishSign, args, reply);
    if (status != IpcReplied) return ipcFailure(status, messageCode);
    // No signature (a failure) leaves the caller's blob as the core leaves it.
    if (signature != nullptr && !reply[0].isNull()) signature->assign(reply[0].bytes.data(), reply[0].bytes.size());
    setCode(messageCode, signedWord(reply[2]));
    return reply[1].word;
}

bool CoreProxy::DestroySignContext(core::SignContext* context) {
    Reply reply;
    const std::array args{Argument::handle(handleKey(context))};
    return client_.call(request::DestroySignContext, args, reply) == IpcReplied;
}

bool CoreProxy::CreateVerifyContext(core::VerifyContext** context) {
    Reply reply;
    const std::array args{Argument::placeholder()};
    if (client_.call(request::CreateVerifyContext, args, reply) != IpcReplied) return false;
    if (context != nullptr) *context = fromKey<core::VerifyContext>(reply[0].word);
    return true;
}

std::uint32_t CoreProxy::BeginVerify(const std::uint8_t* certificate, std::uint32_t certificateLength,
                                     const std::uint8_t* signature, std::uint32_t signatureLength,
                                     core::VerifyContext* context, Zarvena::CStringProxy* timestampTime,
                                     std::int32_t* cadesType, std::int32_t* messageCode) {
    Reply reply;
    const std::array args{Argument::bytes(certificate, certificateLength),
                          Argument::bytes(signature, signatureLength), Argument::handle(handleKey(context))};
    const IpcStatus status = client_.call(request::BeginVerify, args, reply);
    if (status != IpcReplied) return ipcFailure(status, messageCode);
    // A zero-terminated text; without a time stamp it is empty and the
    // caller's text stays as it was, as with the core itself.
    const std::string_view bytes = reply[0].narrow();
    const std::string time(bytes.substr(0, bytes.find('\0')));
    if (timestampTime != nullptr && !time.empty()) *timestampTime = time;
    if (cadesType != nullptr) *cadesType = signedWord(reply[1]);
    setCode(messageCode, signedWord(reply[3]));
    return reply[2].word;
}

std::uint32_t CoreProxy::GetTimestampToken(core::VerifyContext* context, std::uint8_t* buffer, std::uint32_t* length,
                                           std::int32_t* messageCode) {
    const std::uint32_t capacity = length != nullptr ? *length : 0;
    Reply reply;
    const std::array args{Argument::handle(handleKey(context)), Argument::flag(buffer != nullptr),
                          Argument::number(capacity)};
    const IpcStatus status = client_.call(request::GetTimestampToken, args, reply);
    if (status != IpcReplied) return ipcFailure(status, messageCode);
    copyOut(reply[0], buffer, capacity);
    if (length != nullptr) *length = reply[1].word;
    setCode(messageCode, signedWord(reply[3]));
    return reply[2].word;
}

std::uint32_t CoreProxy::UpdateVerify(core::VerifyContext* context, const std::uint8_t* data, std::uint32_t length,
                                      std::uint8_t final, std::int32_t* messageCode) {
    return sendChunk(client_, request::UpdateVerify, context, data, length, final, messageCode);
}

bool CoreProxy::GetVerifyResult(core::VerifyContext* context, core::VerifyResult* result) {
    Reply reply;
    const std::array args{Argument::handle(handleKey(context))};
    if (client_.call(request::GetVerifyResult, args, reply) != IpcReplied) return false;
    // The record is exactly four words; anything else is not one.
    const std::vector<std::uint8_t>& record = reply[0].bytes;
    if (record.size() != 16) return false;
    if (result != nullptr) {
        result->DigestValidity = static_cast<std::int32_t>(loadWord(record.data()));
        result->TrustFlags = static_cast<std::int32_t>(loadWord(record.data() + 4));
        result->SignatureValidity = static_cast<std::int32_t>(loadWord(record.data() + 8));
        result->IdentityStatus = static_cast<std::int32_t>(loadWord(record.data() + 12));
    }
    return true;
}

bool CoreProxy::DestroyVerifyContext(core::VerifyContext* context) {
    Reply reply;
    const std::array args{Argument::handle(handleKey(context))};
    return client_.call(request::DestroyVerifyContext, args, reply) == IpcReplied;
}

bool CoreProxy::CloseCertificateStore(core::StoreHandle store, std::uint32_t flags) {
    Reply reply;
    const std::array args{Argument::handle(handleKey(store)), Argument::number(flags)};
    return client_.call(request::CloseCertificateStore, args, reply) == IpcReplied;
}

std::uint32_t CoreProxy::ExportCertificates(Zarvena::CBlob* certificates, Zarvena::CBlob* lengths,
                                            std::int32_t* messageCode) {
    Reply reply;
    const std::array args{Argument::placeholder()};
    const IpcStatus status = client_.call(request::ExportCertificates, args, reply);
    if (status != IpcReplied) return ipcFailure(status, messageCode);
    // The core appends to the caller's blobs; so does the proxy.
    if (certificates != nullptr && !reply[0].isNull()) certificates->append(reply[0].bytes.data(), reply[0].bytes.size());
    if (lengths != nullptr && !reply[1].isNull()) lengths->append(reply[1].bytes.data(), reply[1].bytes.size());
    setCode(messageCode, signedWord(reply[3]));
    return reply[2].word;
}

bool CoreProxy::GetCertificateChain(core::CertificateHandle certificate, Zarvena::CBlob* certificates,
                                    Zarvena::CBlob* lengths) {
    Reply reply;
    const std::array args{Argument::handle(handleKey(certificate))};
    if (client_.call(request::GetCertificateChain, args, reply) != IpcReplied) return false;
    // No chain leaves both blobs as they were, as with the core itself.
    if (certificates != nullptr && !reply[0].isNull()) certificates->assign(reply[0].bytes.data(), reply[0].bytes.size());
    if (lengths != nullptr && !reply[1].isNull()) lengths->assign(reply[1].bytes.data(), reply[1].bytes.size());
    return true;
}

bool CoreProxy::GetEncodedCertificate(core::CertificateHandle certificate, std::uint8_t* buffer,
                                      std::uint32_t* length) {
    const std::uint32_t capacity = length != nullptr ? *length : 0;
    Reply reply;
    const std::array args{Argument::handle(handleKey(certificate)), Argument::flag(buffer != nullptr),
                          Argument::number(capacity)};
    if (client_.call(request::GetEncodedCertificate, args, reply) != IpcReplied) return false;
    if (length != nullptr) *length = reply[1].word;
    // The broker answers a refused copy with no buffer: the core's false.
    if (buffer != nullptr && reply[0].isNull()) return false;
    copyOut(reply[0], buffer, capacity);
    return true;
}

bool CoreProxy::GetCertificateText(core::CertificateHandle certificate, Zarvena::CStringProxy fieldName,
                                   Zarvena::CWStringProxy* text) {
    Reply reply;
    const std::array args{Argument::handle(handleKey(certificate)), Argument::string(std::string_view(fieldName.str()))};
    if (client_.call(request::GetCertificateText, args, reply) != IpcReplied) return false;
    if (text != nullptr) *text = reply[0].text;
    return true;
}

bool CoreProxy::FindCertificate(const Zarvena::CBlob& encoded, core::StoreHandle* store,
                                core::CertificateHandle* certificate) {
    Reply reply;
    const std::array args{Argument::bytes(encoded.pbData(), encoded.cbData())};
    if (client_.call(request::FindCertificate, args, reply) != IpcReplied) return false;
    if (store != nullptr) *store = fromKey<ZvCertStore>(reply[0].word);
    if (certificate != nullptr) *certificate = fromKey<ZvCertificate>(reply[1].word);
    // The core gives a certificate whenever it succeeds: none means the bytes
    // were not a certificate.
    return reply[1].word != 0;
}

bool CoreProxy::FreeCertificate(core::CertificateHandle certificate) {
    Reply reply;
    const std::array args{Argument::handle(handleKey(certificate))};
    return client_.call(request::FreeCertificate, args, reply) == IpcReplied;
}

bool CoreProxy::GetErrorText(std::uint32_t code, Zarvena::CWStringProxy* text) {
    Reply reply;
    const std::array args{Argument::number(code)};
    if (client_.call(request::GetErrorText, args, reply) != IpcReplied) return false;
    if (text != nullptr) *text = reply[0].text;
    return true;
}

bool CoreProxy::GetLanguage(Zarvena::CWStringProxy* tag) {
    Reply reply;
    const std::array args{Argument::placeholder()};
    if (client_.call(request::GetLanguage, args, reply) != IpcReplied) return false;
    if (tag != nullptr) *tag = reply[0].text;
    return true;
}

bool CoreProxy::RegisterDefaultHandler(Zarvena::CStringProxy productName, std::uint32_t majorVersion,
                                       std::uint32_t track) {
    Reply reply;
    const std::array args{Argument::string(std::string_view(productName.str())), Argument::number(majorVersion),
                          Argument::number(track)};
    if (client_.call(request::RegisterDefaultHandler, args, reply) != IpcReplied) return false;
    return reply[0].narrow() == "true";
}

bool CoreProxy::GetShowHostWindow(std::uint8_t* flag) {
    Reply reply;
    const std::array args{Argument::placeholder()};
    if (client_.call(request::GetShowHostWindow, args, reply) != IpcReplied) return false;
    if (flag != nullptr) *flag = reply[0].word != 0 ? 1 : 0;
    return true;
}

bool CoreProxy::ReadFileData(const char* path, std::uint8_t* buffer, std::uint32_t* length) {
    const std::uint32_t capacity = length != nullptr ? *length : 0;
    Reply reply;
    const std::array args{Argument::string(path), Argument::flag(buffer != nullptr), Argument::number(capacity)};
    if (client_.call(request::ReadFileData, args, reply) != IpcReplied) return false;
    if (length != nullptr) *length = reply[1].word;
    const bool read = reply[2].word != 0;
    if (read) copyOut(reply[0], buffer, capacity);
    return read;
}

bool CoreProxy::GetImageSize(const char* path, std::uint32_t* width, std::uint32_t* height) {
    Reply reply;
    const std::array args{Argument::string(path)};
    if (client_.call(request::GetImageSize, args, reply) != IpcReplied) return false;
    if (reply[2].word == 0) return false;
    if (width != nullptr) *width = reply[0].word;
    if (height != nullptr) *height = reply[1].word;
    return true;
}

}  // namespace zv::ipc
