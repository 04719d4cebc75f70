#include "broker/CoreDispatcher.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <optional>
#include <string>

#include "contracts/MessageCodes.h"
#include "ipc/DebugLog.h"
#include "ipc/MessageEncoder.h"
#include "ipc/MessageIds.h"
#include "ipc/MessageTable.h"
#include "zvlib/WinError.h"

namespace zv::broker {
namespace {

using ipc::Argument;
using ipc::IpcStatus;
using ipc::Value;
namespace request = ipc::request;
namespace win = Zarvena::win;

constexpr std::size_t kPropertiesTexts = 6;
constexpr std::uint8_t kEmptyBuffer[1] = {0};
constexpr std::uint32_t kNoLengths[1] = {0};

template <typename... A>
IpcStatus reply(ipc::ByteChannel& channel, std::uint32_t requestId, const A&... values) {
    const std::array<Argument, sizeof...(A)> arguments{values...};
    return ipc::sendMessage(channel, request::replyTo(requestId), arguments);
}

// Byte array argument: pointer and count; an empty array is a pointer to an
// empty buffer, the null tag a null pointer.
struct Bytes {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};
Bytes bytesOf(const Value& value) {
    if (value.isNull()) return {};
    return {value.bytes.empty() ? kEmptyBuffer : value.bytes.data(), static_cast<std::uint32_t>(value.bytes.size())};
}

// 8-bit text argument; nullopt for the null tag.
std::optional<std::string> textOf(const Value& value) {
    if (value.isNull()) return std::nullopt;
    return std::string(value.narrow());
}
Zarvena::CStringProxy narrowProxy(const Value& value) {
    return value.isNull() ? Zarvena::CStringProxy(nullptr) : Zarvena::CStringProxy(std::string(value.narrow()));
}
Zarvena::CWStringProxy wideProxy(const Value& value) {
    return value.isNull() ? Zarvena::CWStringProxy(nullptr) : Zarvena::CWStringProxy(value.text);
}

bool flagOf(const Value& value) { return value.word == 1; }

Argument blobArgument(const Zarvena::CBlob& blob) {
    return blob.empty() ? Argument::bytes(nullptr, 0) : Argument::bytes(blob.pbData(), blob.cbData());
}
Argument wideArgument(const Zarvena::CWStringProxy& text) { return Argument::wide(std::u16string_view(text.str())); }
Argument signedNumber(std::int32_t value) { return Argument::number(static_cast<std::uint32_t>(value)); }

// A buffer the plug-in asks for: zeroed, so a reply never carries what
// broker memory held before, and never larger than a reply can carry back.
// nullopt when it cannot be had.
std::optional<std::vector<std::uint8_t>> requestedBuffer(std::uint32_t size) {
    if (size > ipc::kMaxPayloadBytes) return std::nullopt;
    try {
        return std::vector<std::uint8_t>(std::max<std::size_t>(size, 1));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// The buffer in a reply: only when one was passed and the operation
// succeeded, and never more bytes than the buffer holds.
Argument bufferArgument(const std::optional<std::vector<std::uint8_t>>& buffer, bool succeeded,
                        std::uint32_t sizeAfter, std::uint32_t requested) {
    if (!buffer || !succeeded) return Argument::bytes(nullptr, 0);
    return Argument::bytes(buffer->data(), std::min(sizeAfter, requested));
}

std::vector<std::uint32_t> wordsOf(const Value& value) {
    std::vector<std::uint32_t> words(value.bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = ipc::loadWord(value.bytes.data() + 4 * i);
    return words;
}

void wipe(std::u16string& text) { ::explicit_bzero(text.data(), text.size() * sizeof(char16_t)); }
// The options' copies of secrets; the holder gives only read access.
void wipe(const Zarvena::CWStringProxy& text) {
    ::explicit_bzero(const_cast<char16_t*>(text.str().data()), text.length() * sizeof(char16_t));
}

// The image formats the appearance can embed: JPEG, GIF, PNG.
bool isImageData(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    static constexpr std::uint8_t kGif[] = {'G', 'I', 'F'};
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto startsWith = [&](const auto& magic) {
        return size >= sizeof magic && std::equal(std::begin(magic), std::end(magic), data);
    };
    return startsWith(kJpeg) || startsWith(kGif) || startsWith(kPng);
}

constexpr std::uint32_t kRefused = win::NTE_INVALID_PARAMETER;
constexpr std::int32_t kRefusedCode = core::MsgInvalidParameter;

// UpdateSign and UpdateVerify: the chunk (v[1], final v[2]) into the context
// v[0] names, refused unless this broker gave that context out.
template <typename Context>
IpcStatus updateContext(core::IPdfCore& core, HandleTable& handles, std::vector<Value>& v, ipc::ByteChannel& channel,
                        std::uint32_t requestId,
                        std::uint32_t (core::IPdfCore::*update)(Context*, const std::uint8_t*, std::uint32_t,
                                                                std::uint8_t, std::int32_t*)) {
    std::int32_t messageCode = kRefusedCode;
    std::uint32_t result = kRefused;
    if (const auto context = handles.find<Context>(v[0].word)) {
        messageCode = 0;
        const Bytes data = bytesOf(v[1]);
        result = (core.*update)(*context, data.data, data.size, flagOf(v[2]) ? 1 : 0, &messageCode);
    }
    return reply(channel, requestId, Argument::number(result), signedNumber(messageCode));
}

}  // namespace

bool CoreDispatcher::hasHandler(std::uint32_t id) { return handlerFor(id) != nullptr; }

CoreDispatcher::Handler CoreDispatcher::handlerFor(std::uint32_t id) {
    static constexpr std::array<Handler, 30> kHandlers{
        &CoreDispatcher::showAboutDialog,        &CoreDispatcher::showValidationStatus,
        &CoreDispatcher::createVerifyContext,    &CoreDispatcher::beginVerify,
        &CoreDispatcher::getTimestampToken,      &CoreDispatcher::updateVerify,
        &CoreDispatcher::getVerifyResult,        &CoreDispatcher::destroyVerifyContext,
        &CoreDispatcher::showSignatureProperties, nullptr,  // 18 has no handler
        &CoreDispatcher::closeCertificateStore,  &CoreDispatcher::selectCertificate,
        &CoreDispatcher::exportCertificates,     &CoreDispatcher::getCertificateChain,
        &CoreDispatcher::getEncodedCertificate,  &CoreDispatcher::getCertificateText,
        &CoreDispatcher::findCertificate,        &CoreDispatcher::freeCertificate,
        &CoreDispatcher::getSignatureSize,       &CoreDispatcher::createSignContext,
        &CoreDispatcher::beginSign,              &CoreDispatcher::updateSign,
        &CoreDispatcher::finishSign,             &CoreDispatcher::destroySignContext,
        &CoreDispatcher::getErrorText,           &CoreDispatcher::getLanguage,
        &CoreDispatcher::registerDefaultHandler, &CoreDispatcher::getShowHostWindow,
        &CoreDispatcher::readFileData,           &CoreDispatcher::getImageSize,
    };
    if (id % 2 != 0 || id / 2 >= kHandlers.size()) return nullptr;
    return kHandlers[id / 2];
}

IpcStatus CoreDispatcher::dispatch(ipc::Message& message, ipc::ByteChannel& channel) {
    const Handler handler = handlerFor(message.id);
    const ipc::MessageSpec* spec = ipc::findRequest(message.id);
    if (handler == nullptr || spec == nullptr) return ipc::IpcUnknownMessage;
    if (ipc::checkArguments(message.values, spec->request) != ipc::ArgumentCheck::Ok) {
        // Count and tag errors share one text on this side.
        ipc::debugText("!! svc:OnMsgArgCountError");
        return ipc::IpcOk;
    }
    return (this->*handler)(message.values, channel);
}

IpcStatus CoreDispatcher::showAboutDialog(Values& v, ipc::ByteChannel& channel) {
    std::int32_t index = v[1].word != 0 ? 1 : 0;
    core_.ShowAboutDialog(v[0].word, &index);
    return reply(channel, request::ShowAboutDialog, Argument::integer(index != 0 ? 1 : 0), Argument::integer(1));
}

IpcStatus CoreDispatcher::showValidationStatus(Values& v, ipc::ByteChannel& channel) {
    const bool shown = core_.ShowValidationStatus(v[0].word, v[1].word, wideProxy(v[2]));
    return reply(channel, request::ShowValidationStatus, Argument::number(shown ? 0 : 1));
}

IpcStatus CoreDispatcher::createVerifyContext(Values&, ipc::ByteChannel& channel) {
    core::VerifyContext* context = nullptr;
    core_.CreateVerifyContext(&context);
    return reply(channel, request::CreateVerifyContext, Argument::handle(handles_.add(context)));
}

IpcStatus CoreDispatcher::beginVerify(Values& v, ipc::ByteChannel& channel) {
    Zarvena::CStringProxy time;
    std::int32_t cadesType = 0;
    std::int32_t messageCode = 0;
    std::uint32_t result = kRefused;
    if (const auto context = handles_.find<core::VerifyContext>(v[2].word)) {
        const Bytes certificate = bytesOf(v[0]);
        const Bytes signature = bytesOf(v[1]);
        result = core_.BeginVerify(certificate.data, certificate.size, signature.data, signature.size, *context,
                                   &time, &cadesType, &messageCode);
    } else {
        messageCode = kRefusedCode;
    }
    // The text travels with its terminating zero.
    return reply(channel, request::BeginVerify, Argument::bytes(time.c_str(), time.length() + 1),
                 signedNumber(cadesType), Argument::number(result), signedNumber(messageCode));
}

IpcStatus CoreDispatcher::getTimestampToken(Values& v, ipc::ByteChannel& channel) {
    const bool wanted = v[1].word != 0;
    const std::uint32_t requested = v[2].word;
    std::uint32_t size = requested;
    std::int32_t messageCode = 0;
    std::uint32_t result = kRefused;
    std::optional<std::vector<std::uint8_t>> buffer;
    const auto context = handles_.find<core::VerifyContext>(v[0].word);
    if (wanted) buffer = requestedBuffer(requested);
    if (!context) {
        messageCode = kRefusedCode;
    } else if (wanted && !buffer) {
        result = win::ERROR_NOT_ENOUGH_MEMORY;
        messageCode = core::MsgMemory;
    } else {
        result = core_.GetTimestampToken(*context, buffer ? buffer->data() : nullptr, &size, &messageCode);
    }
    return reply(channel, request::GetTimestampToken, bufferArgument(buffer, result == 0, size, requested),
                 Argument::number(size), Argument::number(result), signedNumber(messageCode));
}

IpcStatus CoreDispatcher::updateVerify(Values& v, ipc::ByteChannel& channel) {
    return updateContext(core_, handles_, v, channel, request::UpdateVerify, &core::IPdfCore::UpdateVerify);
}

IpcStatus CoreDispatcher::getVerifyResult(Values& v, ipc::ByteChannel& channel) {
    core::VerifyResult result{};
    if (const auto context = handles_.find<core::VerifyContext>(v[0].word)) core_.GetVerifyResult(*context, &result);
    std::array<std::uint8_t, 16> record{};
    ipc::storeWord(record.data(), static_cast<std::uint32_t>(result.DigestValidity));
    ipc::storeWord(record.data() + 4, static_cast<std::uint32_t>(result.TrustFlags));
    ipc::storeWord(record.data() + 8, static_cast<std::uint32_t>(result.SignatureValidity));
    ipc::storeWord(record.data() + 12, static_cast<std::uint32_t>(result.IdentityStatus));
    return reply(channel, request::GetVerifyResult, Argument::bytes(std::span<const std::uint8_t>(record)));
}

IpcStatus CoreDispatcher::destroyVerifyContext(Values& v, ipc::ByteChannel& channel) {
    if (const auto context = handles_.take<core::VerifyContext>(v[0].word)) core_.DestroyVerifyContext(*context);
    return reply(channel, request::DestroyVerifyContext, Argument::integer(1));
}

IpcStatus CoreDispatcher::showSignatureProperties(Values& v, ipc::ByteChannel& channel) {
    const Bytes certificates = bytesOf(v[1]);
    const std::vector<std::uint32_t> lengths = wordsOf(v[2]);
    const Bytes token = bytesOf(v[3]);
    const std::u16string& joined = v[4].text;
    const std::vector<std::uint32_t> textLengths = wordsOf(v[5]);

    // The dialog decodes the certificates one after another by these
    // lengths: they must stay inside the bytes that came with them.
    std::uint64_t total = 0;
    for (const std::uint32_t length : lengths) total += length;
    std::int32_t userAction = core::ActionClose;
    std::int32_t messageCode = kRefusedCode;
    std::uint32_t result = kRefused;
    if (total <= certificates.size) {
        // The six texts, cut from the joined text by their lengths (a length
        // beyond the text takes what is left).
        std::array<Zarvena::CWStringProxy, kPropertiesTexts> texts;
        std::size_t position = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::size_t wanted = i < textLengths.size() ? textLengths[i] : 0;
            const std::size_t taken = std::min(wanted, joined.size() - position);
            texts[i] = Zarvena::CWStringProxy(joined.data() + position, taken);
            position += taken;
        }
        const std::uint32_t* lengthData = v[2].isNull() ? nullptr : (lengths.empty() ? kNoLengths : lengths.data());
        messageCode = 0;
        result = core_.ShowSignatureProperties(v[0].word, certificates.data, certificates.size, lengthData,
                                               static_cast<std::uint32_t>(lengths.size()), token.data, token.size,
                                               texts.data(), v[6].word, wideProxy(v[7]), &userAction, &messageCode);
    }
    return reply(channel, request::ShowSignatureProperties, signedNumber(userAction), Argument::number(result),
                 signedNumber(messageCode));
}

IpcStatus CoreDispatcher::closeCertificateStore(Values& v, ipc::ByteChannel& channel) {
    if (const auto store = handles_.take<ZvCertStore>(v[0].word)) core_.CloseCertificateStore(*store, v[1].word);
    return reply(channel, request::CloseCertificateStore, Argument::integer(1));
}

IpcStatus CoreDispatcher::selectCertificate(Values& v, ipc::ByteChannel& channel) {
    // The dialog frees the certificate and closes the store it is given:
    // their keys are spent once the core has them.
    if (!handles_.find<ZvCertStore>(v[1].word) || !handles_.find<ZvCertificate>(v[2].word)) {
        return reply(channel, request::SelectCertificate, Argument::handle(v[1].word), Argument::handle(v[2].word),
                     Argument::wide(std::u16string_view()), Argument::number(0), Argument::number(0),
                     Argument::string(std::string_view()), Argument::number(kRefused), signedNumber(kRefusedCode));
    }
    core::StoreHandle store = *handles_.take<ZvCertStore>(v[1].word);
    core::CertificateHandle certificate = *handles_.take<ZvCertificate>(v[2].word);
    Zarvena::CWStringProxy address;
    Zarvena::CStringProxy logo;
    std::int32_t cadesType = 0;
    std::int32_t appearance = 0;
    std::int32_t messageCode = 0;
    const std::uint32_t result = core_.SelectCertificate(v[0].word, &store, &certificate, &address, &cadesType,
                                                         &appearance, &logo, &messageCode);
    return reply(channel, request::SelectCertificate, Argument::handle(handles_.add(store)),
                 Argument::handle(handles_.add(certificate)), wideArgument(address), signedNumber(cadesType),
                 signedNumber(appearance), Argument::string(std::string_view(logo.str())), Argument::number(result),
                 signedNumber(messageCode));
}

IpcStatus CoreDispatcher::exportCertificates(Values&, ipc::ByteChannel& channel) {
    Zarvena::CBlob certificates;
    Zarvena::CBlob lengths;
    std::int32_t messageCode = 0;
    const std::uint32_t result = core_.ExportCertificates(&certificates, &lengths, &messageCode);
    return reply(channel, request::ExportCertificates, blobArgument(certificates), blobArgument(lengths),
                 Argument::number(result), signedNumber(messageCode));
}

IpcStatus CoreDispatcher::getCertificateChain(Values& v, ipc::ByteChannel& channel) {
    Zarvena::CBlob certificates;
    Zarvena::CBlob lengths;
    if (const auto certificate = handles_.find<ZvCertificate>(v[0].word))
        core_.GetCertificateChain(*certificate, &certificates, &lengths);
    return reply(channel, request::GetCertificateChain, blobArgument(certificates), blobArgument(lengths));
}

IpcStatus CoreDispatcher::getEncodedCertificate(Values& v, ipc::ByteChannel& channel) {
    const bool wanted = v[1].word != 0;
    const std::uint32_t requested = v[2].word;
    std::uint32_t size = requested;
    bool succeeded = false;
    std::optional<std::vector<std::uint8_t>> buffer;
    if (wanted) buffer = requestedBuffer(requested);
    const auto certificate = handles_.find<ZvCertificate>(v[0].word);
    if (certificate && (!wanted || buffer))
        succeeded = core_.GetEncodedCertificate(*certificate, buffer ? buffer->data() : nullptr, &size);
    // A refused copy travels as no buffer, which the proxy turns back into
    // the core's false.
    return reply(channel, request::GetEncodedCertificate, bufferArgument(buffer, succeeded, size, requested),
                 Argument::number(size));
}

IpcStatus CoreDispatcher::getCertificateText(Values& v, ipc::ByteChannel& channel) {
    Zarvena::CWStringProxy text;
    if (const auto certificate = handles_.find<ZvCertificate>(v[0].word))
        core_.GetCertificateText(*certificate, narrowProxy(v[1]), &text);
    return reply(channel, request::GetCertificateText, wideArgument(text));
}

IpcStatus CoreDispatcher::findCertificate(Values& v, ipc::ByteChannel& channel) {
    const Bytes bytes = bytesOf(v[0]);
    const Zarvena::CBlob encoded(bytes.data, bytes.size);
    core::StoreHandle store = nullptr;
    core::CertificateHandle certificate = nullptr;
    core_.FindCertificate(encoded, &store, &certificate);
    return reply(channel, request::FindCertificate, Argument::handle(handles_.add(store)),
                 Argument::handle(handles_.add(certificate)));
}

IpcStatus CoreDispatcher::freeCertificate(Values& v, ipc::ByteChannel& channel) {
    if (const auto certificate = handles_.take<ZvCertificate>(v[0].word)) core_.FreeCertificate(*certificate);
    return reply(channel, request::FreeCertificate, Argument::integer(1));
}

IpcStatus CoreDispatcher::getSignatureSize(Values&, ipc::ByteChannel& channel) {
    std::uint32_t size = 0;
    core_.GetSignatureSize(&size);
    return reply(channel, request::GetSignatureSize, Argument::number(size));
}

IpcStatus CoreDispatcher::createSignContext(Values&, ipc::ByteChannel& channel) {
    core::SignContext* context = nullptr;
    core_.CreateSignContext(&context);
    return reply(channel, request::CreateSignContext, Argument::handle(handles_.add(context)));
}

IpcStatus CoreDispatcher::beginSign(Values& v, ipc::ByteChannel& channel) {
    std::int32_t messageCode = kRefusedCode;
    std::uint32_t result = kRefused;
    const auto certificate = handles_.find<ZvCertificate>(v[0].word);
    const auto context = handles_.find<core::SignContext>(v[9].word);
    if (certificate && context) {
        core::SignOptions options;
        options.tspAddress = wideProxy(v[4]);
        options.tspUser = wideProxy(v[5]);
        options.tspPassword = wideProxy(v[6]);
        options.useTsp = flagOf(v[7]) ? 1 : 0;
        options.tspAuthentication = flagOf(v[8]) ? 1 : 0;
        messageCode = 0;
        result = core_.BeginSign(*certificate, v[1].isNull() ? nullptr : v[1].text.c_str(), v[2].word,
                                 flagOf(v[3]) ? 1 : 0, options, *context, &messageCode);
        wipe(options.tspPassword);
    }
    wipe(v[1].text);
    wipe(v[6].text);
    return reply(channel, request::BeginSign, Argument::number(result), signedNumber(messageCode));
}

IpcStatus CoreDispatcher::updateSign(Values& v, ipc::ByteChannel& channel) {
    return updateContext(core_, handles_, v, channel, request::UpdateSign, &core::IPdfCore::UpdateSign);
}

IpcStatus CoreDispatcher::finishSign(Values& v, ipc::ByteChannel& channel) {
    Zarvena::CBlob signature;
    std::int32_t messageCode = kRefusedCode;
    std::uint32_t result = kRefused;
    if (const auto context = handles_.find<core::SignContext>(v[0].word)) {
        messageCode = 0;
        result = core_.FinishSign(*context, static_cast<std::int32_t>(v[1].word), &signature, &messageCode);
    }
    return reply(channel, request::FinishSign, blobArgument(signature), Argument::number(result),
                 signedNumber(messageCode));
}

IpcStatus CoreDispatcher::destroySignContext(Values& v, ipc::ByteChannel& channel) {
    if (const auto context = handles_.take<core::SignContext>(v[0].word)) core_.DestroySignContext(*context);
    return reply(channel, request::DestroySignContext, Argument::integer(1));
}

IpcStatus CoreDispatcher::getErrorText(Values& v, ipc::ByteChannel& channel) {
    Zarvena::CWStringProxy text;
    core_.GetErrorText(v[0].word, &text);
    return reply(channel, request::GetErrorText, wideArgument(text));
}

IpcStatus CoreDispatcher::getLanguage(Values&, ipc::ByteChannel& channel) {
    Zarvena::CWStringProxy tag;
    core_.GetLanguage(&tag);
    return reply(channel, request::GetLanguage, wideArgument(tag));
}

IpcStatus CoreDispatcher::registerDefaultHandler(Values& v, ipc::ByteChannel& channel) {
    const bool registered = core_.RegisterDefaultHandler(narrowProxy(v[0]), v[1].word, v[2].word);
    return reply(channel, request::RegisterDefaultHandler, Argument::string(registered ? "true" : "false"));
}

IpcStatus CoreDispatcher::getShowHostWindow(Values&, ipc::ByteChannel& channel) {
    std::uint8_t flag = 1;
    core_.GetShowHostWindow(&flag);
    return reply(channel, request::GetShowHostWindow, Argument::number(flag == 1 ? 1 : 0));
}

IpcStatus CoreDispatcher::readFileData(Values& v, ipc::ByteChannel& channel) {
    const std::optional<std::string> path = textOf(v[0]);
    const bool wanted = v[1].word != 0;
    const std::uint32_t requested = v[2].word;
    std::uint32_t size = requested;
    bool read = false;
    std::optional<std::vector<std::uint8_t>> buffer;
    if (wanted) buffer = requestedBuffer(requested);
    // The plug-in reads files only to embed a logo. Serving any other file
    // would let the sandboxed side read whatever this user may read (key
    // files, documents): only images are served, checked by name first and
    // then by the bytes actually read.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const bool image = path && core_.GetImageSize(path->c_str(), &width, &height);
    if (image && (!wanted || buffer)) {
        read = core_.ReadFileData(path->c_str(), buffer ? buffer->data() : nullptr, &size);
        if (read && buffer && !isImageData(buffer->data(), std::min(size, requested))) {
            read = false;
            size = requested;
        }
    }
    return reply(channel, request::ReadFileData, bufferArgument(buffer, read, size, requested), Argument::number(size),
                 Argument::number(read ? 1 : 0));
}

IpcStatus CoreDispatcher::getImageSize(Values& v, ipc::ByteChannel& channel) {
    const std::optional<std::string> path = textOf(v[0]);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const bool known = core_.GetImageSize(path ? path->c_str() : nullptr, &width, &height);
    return reply(channel, request::GetImageSize, Argument::number(width), Argument::number(height),
                 Argument::number(known ? 1 : 0));
}

}  // namespace zv::broker
