/*
 * Implements the core interface on the plug-in's side: each call becomes a request to the broker,
 * and the reply's values go back into the caller's outputs. Operations of the core table that the
 * generic layer carries are generated through PlainCall and WireParam. The rest are written here,
 * because they pack arguments by hand (joined texts, length arrays, caller buffers) or run a
 * dialog. Dialog calls send their request through runDialogExchange with host_, and a worker
 * thread that fails to start is reported apart from an IPC failure. Replies are read by fixed
 * position, so each index must match the broker's reply layout.
 */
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
#include "ipc/WireParam.h"
#include "ipc/client/DialogExchange.h"
#include "ipc/client/PlainCall.h"

namespace zv::ipc {
namespace {

using Reply = std::vector<Value>;

// Texts of ShowSignatureProperties: the wire always carries six; the dialog
// reads five (signer, date, location, contact, reason).
constexpr std::size_t kWireTexts = 6;
// Only this many entries of the caller's text array are read.
constexpr std::size_t kUsedTexts = 5;

// X11 window ids fit the wire's word.
std::uint32_t windowWord(core::WindowId window) { return static_cast<std::uint32_t>(window); }

// Every message code goes through here, so a null messageCode is allowed everywhere.
void setCode(std::int32_t* messageCode, std::int32_t value) {
    if (messageCode != nullptr) *messageCode = value;
}

// Little-endian 32-bit array as wire bytes.
std::vector<std::uint8_t> wordBytes(const std::uint32_t* words, std::size_t count) {
    // Each word becomes four bytes, low byte first; for example, the words {5, 256} give 05 00 00
    // 00 00 01 00 00.
    std::vector<std::uint8_t> bytes(count * 4);
    for (std::size_t i = 0; i < count; ++i) storeWord(bytes.data() + 4 * i, words[i]);
    return bytes;
}

// Copies a reply buffer into the caller's, never more than it holds.
void copyOut(const Value& value, std::uint8_t* buffer, std::uint32_t capacity) {
    // Copies at most capacity bytes: a 300-byte reply into a 256-byte buffer copies 256. The
    // callers still report the full length through reply[1], so their caller can learn the size it
    // needs.
    if (buffer == nullptr || value.isNull()) return;
    const std::size_t n = std::min<std::size_t>(value.bytes.size(), capacity);
    if (n != 0) std::memcpy(buffer, value.bytes.data(), n);
}

}  // namespace

// The operations the generic layer carries: each sends its inputs and copies
// the reply to its outputs as their types say.
#define ZV_PROXY_PLAIN(name, id, kind, result, params, args, ...)                                    \
    ZV_CORE_SELECT(kind, (), (result CoreProxy::name params {                                        \
                       return PlainCall<core::OperationKind::kind, id, &core::IPdfCore::name>::call( \
                           client_, ZV_CORE_UNPAREN args);                                           \
                   }))
// ZV_CORE_SELECT picks, by kind, either nothing or the PlainCall body. The methods written by hand
// below cover the operations it leaves empty.
ZV_CORE_OPERATIONS(ZV_PROXY_PLAIN)
#undef ZV_PROXY_PLAIN

void CoreProxy::reportThreadFailure(std::uint32_t systemError) {
    // The host, when there is one, gets MsgThreading with the system error; without a host the
    // failure is only logged.
    if (host_ != nullptr)
        host_->reportError(core::MsgThreading, systemError);
    else
        debugText("!! dialog worker thread could not be started");
}

bool CoreProxy::ShowAboutDialog(core::WindowId parent, std::int32_t* languageIndex) {
    // Only 1 is sent as 1; any other index, or a null pointer, is sent as 0.
    const std::uint32_t index = languageIndex != nullptr && *languageIndex == 1 ? 1 : 0;
    IpcStatus status = IpcOk;
    Reply reply;
    const std::uint32_t threadError = runDialogExchange(
        [&] {
            const std::array args{Argument::handle(windowWord(parent)), Argument::number(index)};
            status = client_.call(request::ShowAboutDialog, args, reply);
        },
        host_);
    // A nonzero threadError means the exchange never ran, and status and reply are still
    // untouched. It is checked first, so this case is reported as a thread failure and not as a
    // failed call.
    if (threadError != 0) {
        reportThreadFailure(threadError);
        return false;
    }
    if (status != IpcReplied) return false;
    // Any nonzero reply word maps back to index 1.
    if (languageIndex != nullptr) *languageIndex = reply[0].word != 0 ? 1 : 0;
    return true;
}

std::uint32_t CoreProxy::SelectCertificate(core::WindowId parent, core::StoreHandle* store,
                                           core::CertificateHandle* certificate, Zarvena::CWStringProxy* tspAddress,
                                           std::int32_t* cadesType, std::int32_t* appearanceType,
                                           Zarvena::CStringProxy* logoPath, std::int32_t* messageCode) {
    // A null pointer and a null handle both travel as the key of nullptr.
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
    // On a thread failure the system error itself is the result, with MsgThreading as the message
    // code.
    if (threadError != 0) {
        setCode(messageCode, core::MsgThreading);
        return threadError;
    }
    if (status != IpcReplied) return ipcFailure(status, messageCode);
    // Reply layout: 0 store key, 1 certificate key, 2 TSP address, 3 CAdES type, 4 appearance
    // type, 5 logo path, 6 result, 7 message code.
    if (store != nullptr) *store = fromKey<ZvCertStore>(reply[0].word);
    if (certificate != nullptr) *certificate = fromKey<ZvCertificate>(reply[1].word);
    if (tspAddress != nullptr) *tspAddress = reply[2].text;
    if (cadesType != nullptr) *cadesType = signedWord(reply[3]);
    if (appearanceType != nullptr) *appearanceType = signedWord(reply[4]);
    // Unlike the generic CStringProxy output, an empty reply text here does replace the caller's
    // logo path.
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
    // Success only when the broker replied and the core's result word is 0.
    return status == IpcReplied && reply[0].word == 0;
}

std::uint32_t CoreProxy::ShowSignatureProperties(core::WindowId parent, const std::uint8_t* certificates,
                                                 std::uint32_t totalLength, const std::uint32_t* lengths,
                                                 std::uint32_t count, const std::uint8_t* token,
                                                 std::uint32_t tokenLength, const Zarvena::CWStringProxy* texts,
                                                 std::uint32_t bitmapId, const Zarvena::CWStringProxy& statusText,
                                                 std::int32_t* userAction, std::int32_t* messageCode) {
    // A null lengths array travels as the null value; otherwise each of the count words goes as
    // four little-endian bytes.
    const std::vector<std::uint8_t> lengthBytes =
        lengths != nullptr ? wordBytes(lengths, count) : std::vector<std::uint8_t>();
    // The caller's array is only promised to hold the five texts the dialog
    // shows; the sixth wire entry travels empty.
    std::u16string joined;
    // The texts travel as one joined string plus the length of each, so the broker can split them.
    // For example, "Ann", "", "Rome", "", "x" give {3, 0, 4, 0, 1, 0}, and the zero-initialised
    // sixth entry stays 0.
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
            // Argument order is the broker's: window, certificate bytes, their lengths, token,
            // joined texts, text lengths, bitmap id, status text.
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
    // Reply layout: 0 user action, 1 result, 2 message code.
    if (userAction != nullptr) *userAction = signedWord(reply[0]);
    setCode(messageCode, signedWord(reply[2]));
    return reply[1].word;
}

// Unlike the dialog calls, this request runs on the calling thread, even when interactive is set.
// The existing sign context is named by its key.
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

std::uint32_t CoreProxy::GetTimestampToken(core::VerifyContext* context, std::uint8_t* buffer, std::uint32_t* length,
                                           std::int32_t* messageCode) {
    // The broker is told whether a buffer exists and how large it is; length then receives
    // reply[1] even when that exceeds capacity.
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

std::uint32_t CoreProxy::ExportCertificates(Zarvena::CBlob* certificates, Zarvena::CBlob* lengths,
                                            std::int32_t* messageCode) {
    Reply reply;
    // A message needs at least one argument, so an operation without inputs sends a placeholder.
    const std::array args{Argument::placeholder()};
    const IpcStatus status = client_.call(request::ExportCertificates, args, reply);
    if (status != IpcReplied) return ipcFailure(status, messageCode);
    // The core appends to the caller's blobs; so does the proxy.
    if (certificates != nullptr && !reply[0].isNull())
        certificates->append(reply[0].bytes.data(), reply[0].bytes.size());
    if (lengths != nullptr && !reply[1].isNull()) lengths->append(reply[1].bytes.data(), reply[1].bytes.size());
    setCode(messageCode, signedWord(reply[3]));
    return reply[2].word;
}

bool CoreProxy::GetEncodedCertificate(core::CertificateHandle certificate, std::uint8_t* buffer,
                                      std::uint32_t* length) {
    // Same capacity and length exchange as GetTimestampToken; length is updated before the buffer
    // check.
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

bool CoreProxy::FindCertificate(const Zarvena::CBlob& encoded, core::StoreHandle* store,
                                core::CertificateHandle* certificate) {
    Reply reply;
    const std::array args{Argument::bytes(encoded.pbData(), encoded.cbData())};
    // Both keys come back as words and are turned into pointers by fromKey, even when the lookup
    // found nothing.
    if (client_.call(request::FindCertificate, args, reply) != IpcReplied) return false;
    if (store != nullptr) *store = fromKey<ZvCertStore>(reply[0].word);
    if (certificate != nullptr) *certificate = fromKey<ZvCertificate>(reply[1].word);
    // The core gives a certificate whenever it succeeds: none means the bytes
    // were not a certificate.
    return reply[1].word != 0;
}

bool CoreProxy::RegisterDefaultHandler(Zarvena::CStringProxy productName, std::uint32_t majorVersion,
                                       std::uint32_t track) {
    Reply reply;
    const std::array args{Argument::string(std::string_view(productName.str())), Argument::number(majorVersion),
                          Argument::number(track)};
    if (client_.call(request::RegisterDefaultHandler, args, reply) != IpcReplied) return false;
    // The broker answers with text, and only the exact text "true" counts as success.
    return reply[0].narrow() == "true";
}

bool CoreProxy::GetShowHostWindow(std::uint8_t* flag) {
    Reply reply;
    const std::array args{Argument::placeholder()};
    if (client_.call(request::GetShowHostWindow, args, reply) != IpcReplied) return false;
    // Any nonzero word maps to 1.
    if (flag != nullptr) *flag = reply[0].word != 0 ? 1 : 0;
    return true;
}

bool CoreProxy::ReadFileData(const char* path, std::uint8_t* buffer, std::uint32_t* length) {
    const std::uint32_t capacity = length != nullptr ? *length : 0;
    Reply reply;
    const std::array args{Argument::string(path), Argument::flag(buffer != nullptr), Argument::number(capacity)};
    if (client_.call(request::ReadFileData, args, reply) != IpcReplied) return false;
    if (length != nullptr) *length = reply[1].word;
    // Only a reported read copies bytes; length is updated even when the read failed.
    const bool read = reply[2].word != 0;
    if (read) copyOut(reply[0], buffer, capacity);
    return read;
}

}  // namespace zv::ipc
