/*
 * Turns each request from the plug-in into one call on the core and one reply. dispatch() looks up
 * a member handler by message id and checks the arguments against the request's spec; ordinary
 * operations go through servePlain, generated from the operation list and driven by each
 * parameter's wire traits, while the rest have their own serve functions. Handles travel as keys
 * into handles_: handlers resolve keys before calling the core and add returned pointers to the
 * table. Buffers the plug-in asks for are allocated here, zeroed and capped, and copied back only
 * when the core succeeds.
 */
#include "broker/CoreDispatcher.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "contracts/MessageCodes.h"
#include "ipc/DebugLog.h"
#include "ipc/MessageEncoder.h"
#include "ipc/MessageIds.h"
#include "ipc/MessageTable.h"
#include "ipc/PlainShape.h"
#include "ipc/WireParam.h"
#include "zvlib/WinError.h"

namespace zv::broker {
namespace {

using ipc::Argument;
using ipc::blobArgument;
using ipc::bytesOf;
using ipc::flagOf;
using ipc::IpcStatus;
using ipc::narrowProxy;
using ipc::signedNumber;
using ipc::Value;
using ipc::wideArgument;
using ipc::wideProxy;
namespace request = ipc::request;
namespace win = Zarvena::win;

// How many texts the properties dialog takes, all cut from one joined text in
// serveShowSignatureProperties.
constexpr std::size_t kPropertiesTexts = 6;
// A non-null pointer for a lengths array that arrived empty but not null, so the core can tell
// empty apart from absent.
constexpr std::uint32_t kNoLengths[1] = {0};

template <typename... A>
IpcStatus reply(ipc::ByteChannel& channel, std::uint32_t requestId, const A&... values) {
    // The values fill a fixed array in the order given, which is the order of the reply's
    // arguments.
    const std::array<Argument, sizeof...(A)> arguments{values...};
    return ipc::sendMessage(channel, request::replyTo(requestId), arguments);
}

// 8-bit text argument; nullopt for the null tag.
std::optional<std::string> textOf(const Value& value) {
    // A null tag differs from an empty text: the first gives nullopt, the second an empty
    // std::string.
    if (value.isNull()) return std::nullopt;
    return std::string(value.narrow());
}
// A buffer the plug-in asks for: zeroed, so a reply never carries what
// broker memory held before, and never larger than a reply can carry back.
// nullopt when it cannot be had.
std::optional<std::vector<std::uint8_t>> requestedBuffer(std::uint32_t size) {
    // Checked before allocating, so the plug-in cannot make the broker allocate more than a reply
    // could return.
    if (size > ipc::kMaxPayloadBytes) return std::nullopt;
    try {
        // At least one byte, so data() points at real memory even for a request of zero; the
        // vector value-initialises its bytes, which is the zeroing.
        return std::vector<std::uint8_t>(std::max<std::size_t>(size, 1));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// The buffer in a reply: only when one was passed and the operation
// succeeded, and never more bytes than the buffer holds.
Argument bufferArgument(const std::optional<std::vector<std::uint8_t>>& buffer, bool succeeded, std::uint32_t sizeAfter,
                        std::uint32_t requested) {
    // For example, if the core reports 500 bytes for a 200-byte buffer, at most 200 are copied; on
    // failure none are.
    if (!buffer || !succeeded) return Argument::bytes(nullptr, 0);
    return Argument::bytes(buffer->data(), std::min(sizeAfter, requested));
}

std::vector<std::uint32_t> wordsOf(const Value& value) {
    // Trailing bytes that do not fill a whole word are ignored: 10 bytes give 2 words.
    std::vector<std::uint32_t> words(value.bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = ipc::loadWord(value.bytes.data() + 4 * i);
    return words;
}

// explicit_bzero is not removed as a dead store the way a plain memset before the string's end
// could be.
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
        // The size test keeps a short buffer from being read past its end.
        return size >= sizeof magic && std::equal(std::begin(magic), std::end(magic), data);
    };
    return startsWith(kJpeg) || startsWith(kGif) || startsWith(kPng);
}

// The status sent back when a request names something the broker did not hand out; kRefusedCode is
// the message code that goes with it.
constexpr std::uint32_t kRefused = win::NTE_INVALID_PARAMETER;
constexpr std::int32_t kRefusedCode = core::MsgInvalidParameter;

}  // namespace

bool CoreDispatcher::hasHandler(std::uint32_t id) { return handlerFor(id) != nullptr; }

CoreDispatcher::Handler CoreDispatcher::handlerFor(std::uint32_t id) {
    // Indexed by id / 2; an id the list does not use has none.
#define ZV_REQUEST_ID(name, id, ...) id,
    // One slot per even id from 0 up to the largest, so the table's size follows the operation
    // list at compile time.
    static constexpr std::size_t kSlots = std::max({ZV_CORE_OPERATIONS(ZV_REQUEST_ID)}) / 2 + 1;
#undef ZV_REQUEST_ID
// For each operation, ZV_CORE_SELECT picks by its kind between a dedicated serve function and
// servePlain instantiated with that kind, id and core member.
#define ZV_HANDLER(name, id, kind, ...)                      \
    table[id / 2] =                                          \
        ZV_CORE_SELECT(kind, (&CoreDispatcher::serve##name), \
                       (&CoreDispatcher::servePlain<core::OperationKind::kind, id, &core::IPdfCore::name>));
    // Built once at compile time; a slot that no operation fills stays null.
    static constexpr std::array<Handler, kSlots> kHandlers = [] {
        std::array<Handler, kSlots> table{};
        ZV_CORE_OPERATIONS(ZV_HANDLER)
        return table;
    }();
#undef ZV_HANDLER
    // Odd ids and ids past the last slot have no handler, so for example id 7 returns null.
    if (id % 2 != 0 || id / 2 >= kHandlers.size()) return nullptr;
    return kHandlers[id / 2];
}

IpcStatus CoreDispatcher::dispatch(ipc::Message& message, ipc::ByteChannel& channel) {
    const Handler handler = handlerFor(message.id);
    const ipc::MessageSpec* spec = ipc::findRequest(message.id);
    // An id needs both a handler and a spec; if either is missing, the receive loop is told the
    // message is unknown.
    if (handler == nullptr || spec == nullptr) return ipc::IpcUnknownMessage;
    // Arguments that do not match the spec get no reply, and returning IpcOk keeps the loop
    // serving.
    if (ipc::checkArguments(message.values, spec->request) != ipc::ArgumentCheck::Ok) {
        // Count and tag errors share one text on this side.
        ipc::debugText("!! svc:OnMsgArgCountError");
        return ipc::IpcOk;
    }
    // The arguments have been checked against the spec by now, so handlers index v by position.
    return (this->*handler)(message.values, channel);
}

// The inputs are taken from the request as their types say; a handle the
// broker did not give out keeps the core from being called, and the reply
// then carries the outputs' initial values (Status: the refusal).
template <core::OperationKind Kind, std::uint32_t Id, auto Member>
IpcStatus CoreDispatcher::servePlain(Values& v, ipc::ByteChannel& channel) {
    using Shape = ipc::PlainShape<Kind, Member>;
    using Wire = typename Shape::Wire;
    using ipc::Direction;

    // One value per core parameter, inputs and outputs alike; outputs keep their initial values
    // when the core is not called.
    typename Shape::Held held;
    bool known = true;
    ipc::forEachParam<Wire>([&](auto i) {
        constexpr std::size_t I = decltype(i)::value;
        using T = typename Shape::template Param<I>;
        if constexpr (T::direction == Direction::In) {
            // Once an input fails, the remaining inputs are skipped, so no further handle is taken
            // out of the table.
            if (!known) return;
            const Value& value = v[Shape::position[I]];
            std::optional<typename T::Held> received;
            // A Release takes its first parameter out of the table, which spends that key; every
            // other input is only looked up.
            if constexpr (Kind == core::OperationKind::Release && I == 0)
                received = T::take(value, handles_);
            else
                received = T::receive(value, handles_);
            if (received)
                std::get<I>(held) = std::move(*received);
            else
                known = false;
        }
    });

    // The core's arguments in parameter order.
    const auto callCore = [&] {
        auto coreArguments = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::tuple_cat([&] {
                using T = typename Shape::template Param<I>;
                // A parameter of width 2 already yields a tuple of two core arguments; the others
                // are wrapped in a one-element tuple so tuple_cat flattens both alike.
                if constexpr (T::width == 2)
                    return T::pass(std::get<I>(held));
                else
                    return std::make_tuple(T::pass(std::get<I>(held)));
            }()...);
        }
        (std::make_index_sequence<Shape::count>{});
        // apply unpacks the flattened tuple into a single call of the core member.
        return std::apply([&](auto&&... a) { return (core_.*Member)(a...); }, coreArguments);
    };

    std::array<Argument, Shape::replySize> arguments{};
    if constexpr (Kind == core::OperationKind::Status) {
        // The last parameter of a Status operation is its message code; on a refusal it is set
        // here, since the core never runs to set it.
        std::int32_t& messageCode = std::get<Shape::count - 1>(held);
        std::uint32_t result = kRefused;
        if (known)
            result = callCore();
        else
            messageCode = kRefusedCode;
        arguments[Shape::resultIndex] = Argument::number(result);
    } else if constexpr (Kind == core::OperationKind::Checked) {
        // A Checked operation answers 1 only when every input was known and the core returned
        // true.
        const bool answered = known && callCore();
        arguments[Shape::resultIndex] = Argument::number(answered ? 1 : 0);
    } else if constexpr (Kind == core::OperationKind::Release) {
        if (known) callCore();
        // A Release always answers 1, even when the handle was unknown and nothing was released.
        arguments[0] = Argument::integer(1);
    } else {
        if (known) callCore();
    }
    // Outputs are written after the call, from held, at the reply positions the shape assigns
    // them.
    ipc::forEachParam<Wire>([&](auto i) {
        constexpr std::size_t I = decltype(i)::value;
        using T = typename Shape::template Param<I>;
        if constexpr (T::direction == Direction::Out)
            arguments[Shape::position[I]] = T::reply(std::get<I>(held), handles_);
    });
    return ipc::sendMessage(channel, request::replyTo(Id), arguments);
}

IpcStatus CoreDispatcher::serveShowAboutDialog(Values& v, ipc::ByteChannel& channel) {
    // The incoming word is reduced to 0 or 1 before the core sees it, and the answer is reduced
    // the same way on the way back.
    std::int32_t index = v[1].word != 0 ? 1 : 0;
    core_.ShowAboutDialog(v[0].word, &index);
    return reply(channel, request::ShowAboutDialog, Argument::integer(index != 0 ? 1 : 0), Argument::integer(1));
}

IpcStatus CoreDispatcher::serveShowValidationStatus(Values& v, ipc::ByteChannel& channel) {
    const bool shown = core_.ShowValidationStatus(v[0].word, v[1].word, wideProxy(v[2]));
    // The reply inverts the core's answer: 0 means shown, 1 not shown.
    return reply(channel, request::ShowValidationStatus, Argument::number(shown ? 0 : 1));
}

IpcStatus CoreDispatcher::serveGetTimestampToken(Values& v, ipc::ByteChannel& channel) {
    // v[1] tells whether the plug-in passed a buffer at all; v[2] is its size, which also starts
    // as the core's in/out size.
    const bool wanted = v[1].word != 0;
    const std::uint32_t requested = v[2].word;
    std::uint32_t size = requested;
    std::int32_t messageCode = 0;
    std::uint32_t result = kRefused;
    std::optional<std::vector<std::uint8_t>> buffer;
    const auto context = handles_.find<core::VerifyContext>(v[0].word);
    if (wanted) buffer = requestedBuffer(requested);
    // An unknown context is refused before a failed allocation is reported, so the refusal wins
    // when both apply.
    if (!context) {
        messageCode = kRefusedCode;
    } else if (wanted && !buffer) {
        result = win::ERROR_NOT_ENOUGH_MEMORY;
        messageCode = core::MsgMemory;
    } else {
        result = core_.GetTimestampToken(*context, buffer ? buffer->data() : nullptr, &size, &messageCode);
    }
    // Buffer contents go back only when result is 0; the size goes back in every case.
    return reply(channel, request::GetTimestampToken, bufferArgument(buffer, result == 0, size, requested),
                 Argument::number(size), Argument::number(result), signedNumber(messageCode));
}

IpcStatus CoreDispatcher::serveShowSignatureProperties(Values& v, ipc::ByteChannel& channel) {
    const ipc::ReceivedBytes certificates = bytesOf(v[1]);
    const std::vector<std::uint32_t> lengths = wordsOf(v[2]);
    const ipc::ReceivedBytes token = bytesOf(v[3]);
    const std::u16string& joined = v[4].text;
    const std::vector<std::uint32_t> textLengths = wordsOf(v[5]);

    // The dialog decodes the certificates one after another by these
    // lengths: they must stay inside the bytes that came with them.
    std::uint64_t total = 0;
    // Summed in 64 bits so large lengths cannot wrap: two lengths of 0x80000000 total 2^32 and
    // cannot pass as small.
    for (const std::uint32_t length : lengths) total += length;
    std::int32_t userAction = core::ActionClose;
    std::int32_t messageCode = kRefusedCode;
    std::uint32_t result = kRefused;
    // When the lengths overrun the bytes, the dialog is not shown and the plug-in gets ActionClose
    // with the refusal.
    if (total <= certificates.size) {
        // The six texts, cut from the joined text by their lengths (a length
        // beyond the text takes what is left).
        std::array<Zarvena::CWStringProxy, kPropertiesTexts> texts;
        std::size_t position = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Lengths the plug-in did not send count as 0, so those texts are empty.
            const std::size_t wanted = i < textLengths.size() ? textLengths[i] : 0;
            // position never passes joined.size(), so the subtraction cannot wrap; lengths 3 and
            // 10 on a 5-unit text give 3 and 2 units, and the remaining texts are empty.
            const std::size_t taken = std::min(wanted, joined.size() - position);
            // The proxies point into the request's joined text, which is still alive during the
            // core call.
            texts[i] = Zarvena::CWStringProxy(joined.data() + position, taken);
            position += taken;
        }
        // A null array stays null, and an empty but present one becomes kNoLengths so the core
        // still gets a pointer.
        const std::uint32_t* lengthData = v[2].isNull() ? nullptr : (lengths.empty() ? kNoLengths : lengths.data());
        messageCode = 0;
        result = core_.ShowSignatureProperties(v[0].word, certificates.data, certificates.size, lengthData,
                                               static_cast<std::uint32_t>(lengths.size()), token.data, token.size,
                                               texts.data(), v[6].word, wideProxy(v[7]), &userAction, &messageCode);
    }
    return reply(channel, request::ShowSignatureProperties, signedNumber(userAction), Argument::number(result),
                 signedNumber(messageCode));
}

IpcStatus CoreDispatcher::serveSelectCertificate(Values& v, ipc::ByteChannel& channel) {
    // The dialog frees the certificate and closes the store it is given:
    // their keys are spent once the core has them.
    if (!handles_.find<ZvCertStore>(v[1].word) || !handles_.find<ZvCertificate>(v[2].word)) {
        // When either key is unknown, both keys go back as they came and nothing is taken from the
        // table.
        return reply(channel, request::SelectCertificate, Argument::handle(v[1].word), Argument::handle(v[2].word),
                     Argument::wide(std::u16string_view()), Argument::number(0), Argument::number(0),
                     Argument::string(std::string_view()), Argument::number(kRefused), signedNumber(kRefusedCode));
    }
    // Both keys leave the table before the call, and whatever store and certificate the core
    // leaves afterwards are added as new keys in the reply.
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

IpcStatus CoreDispatcher::serveExportCertificates(Values&, ipc::ByteChannel& channel) {
    Zarvena::CBlob certificates;
    Zarvena::CBlob lengths;
    std::int32_t messageCode = 0;
    // The request carries no inputs; the core fills both blobs and they are sent back unchanged.
    const std::uint32_t result = core_.ExportCertificates(&certificates, &lengths, &messageCode);
    return reply(channel, request::ExportCertificates, blobArgument(certificates), blobArgument(lengths),
                 Argument::number(result), signedNumber(messageCode));
}

IpcStatus CoreDispatcher::serveGetEncodedCertificate(Values& v, ipc::ByteChannel& channel) {
    const bool wanted = v[1].word != 0;
    const std::uint32_t requested = v[2].word;
    std::uint32_t size = requested;
    bool succeeded = false;
    std::optional<std::vector<std::uint8_t>> buffer;
    if (wanted) buffer = requestedBuffer(requested);
    const auto certificate = handles_.find<ZvCertificate>(v[0].word);
    // The core runs only for a known certificate and, when a buffer was asked for, only if it
    // could be allocated.
    if (certificate && (!wanted || buffer))
        succeeded = core_.GetEncodedCertificate(*certificate, buffer ? buffer->data() : nullptr, &size);
    // A refused copy travels as no buffer, which the proxy turns back into
    // the core's false.
    return reply(channel, request::GetEncodedCertificate, bufferArgument(buffer, succeeded, size, requested),
                 Argument::number(size));
}

IpcStatus CoreDispatcher::serveFindCertificate(Values& v, ipc::ByteChannel& channel) {
    const ipc::ReceivedBytes bytes = bytesOf(v[0]);
    const Zarvena::CBlob encoded(bytes.data, bytes.size);
    core::StoreHandle store = nullptr;
    core::CertificateHandle certificate = nullptr;
    // The core's result is not checked: both handles start null and whatever it leaves in them
    // goes to handles_.add as it is.
    core_.FindCertificate(encoded, &store, &certificate);
    return reply(channel, request::FindCertificate, Argument::handle(handles_.add(store)),
                 Argument::handle(handles_.add(certificate)));
}

IpcStatus CoreDispatcher::serveBeginSign(Values& v, ipc::ByteChannel& channel) {
    std::int32_t messageCode = kRefusedCode;
    std::uint32_t result = kRefused;
    const auto certificate = handles_.find<ZvCertificate>(v[0].word);
    // The sign context is the tenth argument; it and the certificate must both be known before any
    // options are built.
    const auto context = handles_.find<core::SignContext>(v[9].word);
    if (certificate && context) {
        core::SignOptions options;
        options.tspAddress = wideProxy(v[4]);
        options.tspUser = wideProxy(v[5]);
        options.tspPassword = wideProxy(v[6]);
        options.useTsp = flagOf(v[7]) ? 1 : 0;
        options.tspAuthentication = flagOf(v[8]) ? 1 : 0;
        messageCode = 0;
        // A null v[1] reaches the core as a null pointer, not as an empty text.
        result = core_.BeginSign(*certificate, v[1].isNull() ? nullptr : v[1].text.c_str(), v[2].word,
                                 flagOf(v[3]) ? 1 : 0, options, *context, &messageCode);
        // The options' password copy is wiped after the call; the received texts v[1] and v[6] are
        // wiped below whether or not the core ran.
        wipe(options.tspPassword);
    }
    wipe(v[1].text);
    wipe(v[6].text);
    return reply(channel, request::BeginSign, Argument::number(result), signedNumber(messageCode));
}

IpcStatus CoreDispatcher::serveRegisterDefaultHandler(Values& v, ipc::ByteChannel& channel) {
    const bool registered = core_.RegisterDefaultHandler(narrowProxy(v[0]), v[1].word, v[2].word);
    // The answer travels as the text "true" or "false".
    return reply(channel, request::RegisterDefaultHandler, Argument::string(registered ? "true" : "false"));
}

IpcStatus CoreDispatcher::serveGetShowHostWindow(Values&, ipc::ByteChannel& channel) {
    // Starts at 1, so a core that leaves it untouched answers 1; only a value of exactly 1 is sent
    // back as 1.
    std::uint8_t flag = 1;
    core_.GetShowHostWindow(&flag);
    return reply(channel, request::GetShowHostWindow, Argument::number(flag == 1 ? 1 : 0));
}

IpcStatus CoreDispatcher::serveReadFileData(Values& v, ipc::ByteChannel& channel) {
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
    // GetImageSize is the name check: a path the core cannot size as an image is never read.
    const bool image = path && core_.GetImageSize(path->c_str(), &width, &height);
    if (image && (!wanted || buffer)) {
        read = core_.ReadFileData(path->c_str(), buffer ? buffer->data() : nullptr, &size);
        // The bytes are checked after reading; on a mismatch the read counts as failed and size
        // returns to what was asked, so neither the content nor the real size goes back.
        if (read && buffer && !isImageData(buffer->data(), std::min(size, requested))) {
            read = false;
            size = requested;
        }
    }
    // The last argument reports the read as 1 or 0.
    return reply(channel, request::ReadFileData, bufferArgument(buffer, read, size, requested), Argument::number(size),
                 Argument::number(read ? 1 : 0));
}

}  // namespace zv::broker
