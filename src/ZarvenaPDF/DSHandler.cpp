/*
 * Registers the plug-in's signature handler with the host and answers the host's calls to it.
 * RegisterHandler fills a record with host-made callbacks to plain entry functions. Each entry
 * forwards to the one active DSHandler held in a file-level pointer, and nothing is thrown back
 * into the host. Engines are CHandlerEngine objects passed back and forth as void pointers, and
 * the record's own engine is used when the host passes none. Signing, validation and appearance
 * work goes to SigningFlow, VerificationFlow and CreateAppearance inside a boundary that turns
 * exceptions into the engine's last error and a failure code.
 */
#include "ZarvenaPDF/DSHandler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ZarvenaPDF/AppearanceBuilder.h"
#include "ZarvenaPDF/DictText.h"
#include "ZarvenaPDF/HexText.h"
#include "ZarvenaPDF/NoteChannels.h"
#include "ZarvenaPDF/SigningFlow.h"
#include "ZarvenaPDF/StatusText.h"
#include "ZarvenaPDF/VerificationFlow.h"
#include "contracts/HostTables.h"
#include "contracts/MessageCodes.h"
#include "zvlib/BoundaryGuard.h"
#include "zvlib/CBlob.h"
#include "zvlib/TextCodec.h"

namespace zv::plugin {
namespace {

// The one handler the entries forward to. It is set on registration and cleared on unregistration
// or when that handler is destroyed.
DSHandler* g_active = nullptr;

// Turned into the host atom that is answered for the handler-name properties.
constexpr char kHandlerName[] = "Zarvena PDF";

// Where each entry's unexpected failures are said to be.
enum BoundaryLine : int {
    // Each value is passed to unexpectedFailureText and appears as the line in that entry's
    // failure text.
    LinePerformOperation = 235,
    LineGetSigProperties = 406,
    LineGetSigValue = 432,
    LineValidateSignature = 442,
    LineShowValidationDialog = 453,
    LineShowPropertiesDialog = 464,
    LineCreateAppearance = 603,
};

bool keyIs(const char* key, const char* name) { return std::strcmp(key, name) == 0; }

struct Capability {
    const char* key;
    bool answer;
};

// Answers for GetBoolProperty, looked up by exact key. Any key not listed gets the caller's
// default.
constexpr Capability kCapabilities[] = {
    {"signVisible", true},
    {"signInvisible", true},
    {"signAuthor", true},
    {"docEncrypt", false},
    {"docDecrypt", false},
    {"exportContact", true},
    {"signPKCS1", false},
    {"signPKCS7", true},
    {"signPKCS1Digest", true},
    {"signPKCS7DetachedDigest", true},
    {"signFDF", true},
    {"hashSHA256", true},
    {"signCustomAP", false},
    {"signETSIPAdES", true},
    {"signETSIPAdESDetachedDigest", true},
    {"isLoggedIn", true},
};

// Operations whose readiness depends on the engine being authenticated.
bool needsAuthentication(std::int32_t operation) {
    // Operations not listed here are judged by IsOperationReady's upper limit alone, whatever the
    // engine's authentication.
    switch (operation) {
        case ZV_OP_SIGN:
        case 2:
        case 3:
        case ZV_OP_LIST_CERTIFICATES:
        case 9:
        case 11:
        case 12:
            return true;
        default:
            return false;
    }
}

// The record's entries: plain functions the host calls, forwarding to the
// registered handler. Nothing may be thrown into the host: an entry that
// fails unexpectedly answers as if it had no engine.
template <typename R, typename Fn>
R forward(R fallback, Fn&& fn) noexcept {
    // Before registration or after unregistration, every entry answers its fallback without
    // calling any handler.
    if (g_active == nullptr) return fallback;
    return zv::guardOr(fallback, [&] { return fn(*g_active); });
}

void* entryNewEngine() {
    return forward<void*>(nullptr, [](DSHandler& h) { return h.NewEngine(); });
}
void entryDestroyEngine(void* e) {
    // DestroyEngine has no result; the int only gives forward a value type to work with.
    forward<int>(0, [&](DSHandler& h) {
        h.DestroyEngine(e);
        return 0;
    });
}
ZvBool16 entryGetBoolProperty(void* e, const char* key, ZvBool16 d) {
    return forward<ZvBool16>(d, [&](DSHandler& h) { return h.GetBoolProperty(e, key, d); });
}
ZvAtom entryGetAtomProperty(void* e, const char* key) {
    return forward<ZvAtom>(ZV_NULL_ATOM, [&](DSHandler& h) { return h.GetAtomProperty(e, key); });
}
std::int32_t entryGetInt32Property(void* e, const char* key, std::int32_t d) {
    return forward<std::int32_t>(d, [&](DSHandler& h) { return h.GetInt32Property(e, key, d); });
}
ZvText* entryGetTextProperty(void* e, const char* key, std::int32_t index) {
    return forward<ZvText*>(nullptr, [&](DSHandler& h) { return h.GetTextProperty(e, key, index); });
}
std::int32_t entryBeginOperation(void* e, ZvDoc* doc, std::int32_t op, const ZvText* text, ZvDict* params,
                                 ZvBool16 withUI) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.BeginOperation(e, doc, op, text, params, withUI); });
}
std::int32_t entryEndOperation(void* e, std::int32_t op) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.EndOperation(e, op); });
}
std::int32_t entryIsOperationReady(void* e, std::int32_t op) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.IsOperationReady(e, op); });
}
std::int32_t entryPerformOperation(void* e, std::int32_t op, ZvDict* params, ZvBool16 withUI) {
    // -2 matches PerformOperation's own answer for a missing engine or a failure, whereas the
    // other entries fall back to -1.
    return forward<std::int32_t>(-2, [&](DSHandler& h) { return h.PerformOperation(e, op, params, withUI); });
}
std::int32_t entryGetSigProperties(void* e, ZvSigPropertiesRequest* r) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.GetSigProperties(e, r); });
}
std::int32_t entryAuthenticate(void* e, ZvDoc* doc, const ZvText* text, ZvBool16 withUI) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.Authenticate(e, doc, text, withUI); });
}
std::int32_t entryGetSigValue(void* e, ZvSigValueRequest* r) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.GetSigValue(e, r); });
}
std::int32_t entryValidateSignature(void* e, ZvValidateRequest* r) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.ValidateSignature(e, r); });
}
std::int32_t entryShowValidationDialog(void* e, ZvValidationDialogRequest* r) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.ShowValidationDialog(e, r); });
}
std::int32_t entryShowPropertiesDialog(void* e, ZvPropertiesDialogRequest* r) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.ShowPropertiesDialog(e, r); });
}
ZvText* entryGetValidationText(ZvDict* result, std::int32_t kind) {
    return forward<ZvText*>(nullptr, [&](DSHandler& h) { return h.GetValidationText(result, kind); });
}
std::int32_t entryCreateAppearance(void* e, ZvObj** out, ZvAppearanceRequest* r) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.CreateAppearance(e, out, r); });
}
std::int32_t entryAnswerFlag(void* e, void* any, std::int32_t flag) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.AnswerFlag(e, any, flag); });
}
std::int32_t entryAnswerTriple(void* e, std::int32_t a, void* any, std::int32_t b, std::int32_t c) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.AnswerTriple(e, a, any, b, c); });
}
std::int32_t entryAnswerSecond(void* e, std::int32_t a) {
    return forward<std::int32_t>(-1, [&](DSHandler& h) { return h.AnswerSecond(e, a); });
}

template <typename Fn>
Fn callback(IHostApi& host, Fn entry) {
    // The host wraps the entry into a callback it can call. The result is cast back to the entry's
    // type so it fits the record's typed field.
    return reinterpret_cast<Fn>(host.createCallback(reinterpret_cast<ZvProc>(entry)));
}

template <typename Fn>
void destroy(IHostApi& host, Fn& entry) {
    // Null fields are skipped and every field ends null, so a second call destroys nothing.
    if (entry != nullptr) host.destroyCallback(reinterpret_cast<ZvCallback>(entry));
    entry = nullptr;
}

}  // namespace

DSHandler::DSHandler(PluginState& state) : state_(state) {}

// Only clears the pointer when this handler is the active one.
DSHandler::~DSHandler() {
    if (g_active == this) g_active = nullptr;
}

DSHandler* DSHandler::active() { return g_active; }

// Builds "Error at File: <this source file>, Line: <line>" for failures that are not CAlertNote.
// snprintf truncates the text if it exceeds the buffer.
std::u16string DSHandler::unexpectedFailureText(int line) {
    char text[512];
    std::snprintf(text, sizeof text, "Error at File: %s, Line: %i", __FILE__, line);
    return Zarvena::text::utf8ToUtf16(text);
}

// A null engine from the host means the record's own engine, which is itself null when no record
// has been built.
CHandlerEngine* DSHandler::engineOf(void* engine) {
    return engine != nullptr ? static_cast<CHandlerEngine*>(engine) : recordEngine_.get();
}

// Runs work and answers its result. A CAlertNote leaves its text as the engine's last error, and
// any other exception leaves a file-and-line text; both answer failure. Storing the text can throw
// on allocation, and that is swallowed so the function keeps its noexcept promise.
template <typename Fn>
std::int32_t DSHandler::boundary(CHandlerEngine& engine, int line, std::int32_t failure, Fn&& work) noexcept {
    try {
        return work();
    } catch (const CAlertNote& note) {
        try {
            engine.lastError = note.text();
        } catch (...) {}
    } catch (...) {
        try {
            engine.lastError = unexpectedFailureText(line);
        } catch (...) {}
    }
    return failure;
}

// --- registration

bool DSHandler::RegisterHandler() {
    IHostApi& host = state_.hostApi();
    // The atom is made on every call, before the checks, so GetAtomProperty has a name even when
    // registration is refused.
    state_.handlerName = host.atomFromText(kHandlerName);
    // Answers false only when a needed host table is missing or the handler is already registered.
    if (!state_.tables.has("PubSecHFT") || !state_.tables.has("DigSigHFT") || !state_.tables.has("Forms") ||
        registered_)
        return false;
    // Callbacks are made once and reused by later registrations until UnregisterHandler destroys
    // them.
    if (!callbacksCreated_) {
        record_ = ZvHandlerRecord{};
        // The record's engine serves host calls that pass no engine. It is owned here through the
        // unique pointer, not by the host.
        recordEngine_ = std::make_unique<CHandlerEngine>();
        record_.size = ZV_HANDLER_RECORD_SIZE;
        record_.engine = recordEngine_.get();
        record_.NewEngine = callback(host, &entryNewEngine);
        record_.DestroyEngine = callback(host, &entryDestroyEngine);
        record_.GetBoolProperty = callback(host, &entryGetBoolProperty);
        record_.GetAtomProperty = callback(host, &entryGetAtomProperty);
        record_.GetInt32Property = callback(host, &entryGetInt32Property);
        record_.GetTextProperty = callback(host, &entryGetTextProperty);
        record_.BeginOperation = callback(host, &entryBeginOperation);
        record_.EndOperation = callback(host, &entryEndOperation);
        record_.IsOperationReady = callback(host, &entryIsOperationReady);
        record_.PerformOperation = callback(host, &entryPerformOperation);
        record_.GetSigProperties = callback(host, &entryGetSigProperties);
        record_.Authenticate = callback(host, &entryAuthenticate);
        record_.GetSigValue = callback(host, &entryGetSigValue);
        record_.ValidateSignature = callback(host, &entryValidateSignature);
        record_.ShowValidationDialog = callback(host, &entryShowValidationDialog);
        record_.ShowPropertiesDialog = callback(host, &entryShowPropertiesDialog);
        record_.GetValidationText = callback(host, &entryGetValidationText);
        record_.CreateAppearance = callback(host, &entryCreateAppearance);
        record_.AnswerFlag = callback(host, &entryAnswerFlag);
        record_.AnswerTriple = callback(host, &entryAnswerTriple);
        record_.AnswerSecond = callback(host, &entryAnswerSecond);
        callbacksCreated_ = true;
    }
    // Set before registering, so the entries have a handler to forward to as soon as the host
    // holds the record.
    g_active = this;
    registered_ = host.registerHandler(&record_);
    // A refused registration tears down the record, callbacks and engine, yet the answer stays
    // true.
    if (!registered_) UnregisterHandler();
    return true;
}

void DSHandler::destroyCallbacks() {
    IHostApi& host = state_.hostApi();
    destroy(host, record_.NewEngine);
    destroy(host, record_.DestroyEngine);
    destroy(host, record_.GetBoolProperty);
    destroy(host, record_.GetAtomProperty);
    destroy(host, record_.GetInt32Property);
    destroy(host, record_.GetTextProperty);
    destroy(host, record_.BeginOperation);
    destroy(host, record_.EndOperation);
    destroy(host, record_.IsOperationReady);
    destroy(host, record_.PerformOperation);
    destroy(host, record_.GetSigProperties);
    destroy(host, record_.Authenticate);
    destroy(host, record_.GetSigValue);
    destroy(host, record_.ValidateSignature);
    destroy(host, record_.ShowValidationDialog);
    destroy(host, record_.ShowPropertiesDialog);
    destroy(host, record_.GetValidationText);
    destroy(host, record_.CreateAppearance);
    destroy(host, record_.AnswerFlag);
    destroy(host, record_.AnswerTriple);
    destroy(host, record_.AnswerSecond);
}

void DSHandler::UnregisterHandler() {
    // There is nothing to undo if RegisterHandler never built the record.
    if (!callbacksCreated_) return;
    IHostApi& host = state_.hostApi();
    if (registered_) host.unregisterHandler(&record_);
    registered_ = false;
    // The record's engine gives back its certificate and store before it is freed.
    if (recordEngine_) recordEngine_->release(state_.core);
    recordEngine_.reset();
    destroyCallbacks();
    // Reset so a later RegisterHandler starts from an empty record.
    record_ = ZvHandlerRecord{};
    callbacksCreated_ = false;
    if (g_active == this) g_active = nullptr;
}

// --- engines and properties

void* DSHandler::NewEngine() {
    // Ownership passes to the host through the raw pointer, and DestroyEngine takes it back. An
    // allocation failure answers null.
    return zv::guardOr<void*>(nullptr, [] { return std::make_unique<CHandlerEngine>().release(); });
}

void DSHandler::DestroyEngine(void* engine) {
    if (engine == nullptr) return;
    auto* e = static_cast<CHandlerEngine*>(engine);
    e->release(state_.core);
    // The record's engine belongs to the record and goes with it.
    if (e == recordEngine_.get()) return;
    // Taking ownership here deletes the engine when the scope ends.
    std::unique_ptr<CHandlerEngine> owned(e);
}

ZvBool16 DSHandler::GetBoolProperty(void* engine, const char* key, ZvBool16 defaultValue) {
    // A key is looked up in the table only when some engine exists, either the given one or the
    // record's.
    if (engineOf(engine) == nullptr || key == nullptr) return defaultValue;
    for (const Capability& c : kCapabilities)
        if (keyIs(key, c.key)) return c.answer ? 1 : 0;
    return defaultValue;
}

ZvAtom DSHandler::GetAtomProperty(void*, const char* key) {
    if (key != nullptr && (keyIs(key, "DigSigHandlerName") || keyIs(key, "PubSecHandlerName")))
        return state_.handlerName;
    return ZV_NULL_ATOM;
}

std::int32_t DSHandler::GetInt32Property(void* engine, const char* key, std::int32_t defaultValue) {
    if (key == nullptr) return defaultValue;
    // "version" is answered even without an engine.
    if (keyIs(key, "version")) return 1;
    if (engineOf(engine) == nullptr) return defaultValue;
    if (keyIs(key, "appearances")) {
        IHostApi& host = state_.hostApi();
        // The appearance list is opened for each query and closed again, with the count read
        // before closing.
        ZvAppearanceList* list = host.openAppearances();
        const std::int32_t count = host.appearanceCount(list);
        host.closeAppearances(list);
        return count;
    }
    return defaultValue;
}

ZvText* DSHandler::GetTextProperty(void* engine, const char* key, std::int32_t index) {
    if (key == nullptr) return nullptr;
    IHostApi& host = state_.hostApi();
    // Handler names and uiName come from catalogue texts 2 and 1 and need no engine.
    if (keyIs(key, "PubSecHandlerName") || keyIs(key, "DigSigHandlerName"))
        return host.textFromWide(catalogueText(state_, 2));
    if (keyIs(key, "uiName")) return host.textFromWide(catalogueText(state_, 1));
    CHandlerEngine* e = engineOf(engine);
    // loginPath and loginName always answer null.
    if (e == nullptr || keyIs(key, "loginPath") || keyIs(key, "loginName")) return nullptr;
    if (keyIs(key, "appearances")) {
        // Negative and out-of-range indexes answer null, and the list is closed either way.
        if (index < 0) return nullptr;
        ZvAppearanceList* list = host.openAppearances();
        ZvText* name = index < host.appearanceCount(list) ? host.appearanceName(list, index) : nullptr;
        host.closeAppearances(list);
        return name;
    }
    if (keyIs(key, "exception")) {
        // Answers the last failure's text if there is one. Otherwise index -1 asks for the
        // catalogue's invalid-parameter text, and other indexes get null.
        if (e->lastError) return host.textFromWide(*e->lastError);
        if (index == -1) return host.textFromWide(catalogueText(state_, zv::core::MsgInvalidParameter));
        return nullptr;
    }
    return nullptr;
}

// --- operation brackets

std::int32_t DSHandler::BeginOperation(void* engine, ZvDoc*, std::int32_t operation, const ZvText*, ZvDict*,
                                       ZvBool16 withUI) {
    CHandlerEngine* e = engineOf(engine);
    if (e == nullptr) return -1;
    // A script operation records whether it runs with UI and allows a custom appearance. It leaves
    // the engine's authentication untouched.
    if (operation == ZV_OP_SCRIPT) {
        e->interactive = withUI != 0 ? 1 : 0;
        e->customAppearanceAllowed = 1;
        return 1;
    }
    // For signing, withUI decides whether later failures become host alerts or go to the script.
    if (operation == ZV_OP_SIGN) e->showAlerts = withUI != 0 ? 1 : 0;
    switch (operation) {
        case ZV_OP_SIGN:
        case 3:
        case 5:
        case ZV_OP_LIST_CERTIFICATES:
        case 9:
        case 11:
        case 12:
            // With UI, these operations mark the engine authenticated on first use. Without UI,
            // authentication is left as it was.
            if (e->authenticated == 0 && withUI != 0) e->authenticated = 1;
            return 1;
        default:
            break;
    }
    // Every other operation is accepted except 8 and those above 18; for example, 18 answers 1 and
    // 19 answers 0.
    if (operation == 8 || operation > 18) return 0;
    return 1;
}

std::int32_t DSHandler::EndOperation(void* engine, std::int32_t operation) {
    CHandlerEngine* e = engineOf(engine);
    if (e == nullptr) return -1;
    // The appearance collected for a signing is cleared when the signing ends, so the next one
    // starts with no entries.
    if (operation == ZV_OP_SIGN) e->appearance.ClearEntries();
    return 1;
}

std::int32_t DSHandler::IsOperationReady(void* engine, std::int32_t operation) {
    CHandlerEngine* e = engineOf(engine);
    if (e == nullptr) return -1;
    if (needsAuthentication(operation)) return e->authenticated != 0 ? 1 : 0;
    // Operations that need no authentication are ready up to 17; for example, 17 answers 1 and 18
    // answers 0.
    return operation > 17 ? 0 : 1;
}

std::int32_t DSHandler::Authenticate(void* engine, ZvDoc*, const ZvText*, ZvBool16 withUI) {
    CHandlerEngine* e = engineOf(engine);
    if (e == nullptr) return -1;
    // Without UI, the engine is left as it was and 0 is answered.
    if (withUI == 0) return 0;
    e->authenticated = 1;
    return 1;
}

std::int32_t DSHandler::chooseScriptCertificate(CHandlerEngine& engine, ZvDict* parameters) {
    IHostApi& host = state_.hostApi();
    const ZvDict* signer = host.getDict(parameters, "oEndUserSignCert");
    // A missing oEndUserSignCert, a missing binary text, or hex that parses to no bytes answers 0
    // with the engine's certificate unchanged.
    if (signer == nullptr) return 0;
    const std::optional<std::string> hex = dictCyrillic(host, signer, "binary");
    if (!hex) return 0;
    const std::vector<std::uint8_t> bytes = parseHexText(*hex);
    if (bytes.empty()) return 0;
    zv::core::IPdfCore& core = *state_.core;
    // The old certificate and store are given back before the search, so a failed search leaves
    // the engine with neither.
    if (engine.certificate != nullptr) core.FreeCertificate(engine.certificate);
    engine.certificate = nullptr;
    // The store of an earlier search would otherwise be lost unclosed.
    if (engine.certificateStore != nullptr) core.CloseCertificateStore(engine.certificateStore, 0);
    engine.certificateStore = nullptr;
    // On success the core fills both handles, and the engine then counts as authenticated.
    if (!core.FindCertificate(Zarvena::CBlob(bytes.data(), bytes.size()), &engine.certificateStore,
                              &engine.certificate))
        return 0;
    engine.authenticated = 1;
    return 1;
}

std::int32_t DSHandler::listCertificates(CHandlerEngine&, ZvDict* parameters, bool withUI) {
    // Without a parameters dictionary there is nowhere to put the list, and 1 is answered.
    if (parameters == nullptr) return 1;
    IHostApi& host = state_.hostApi();
    Zarvena::CBlob certificates;
    Zarvena::CBlob lengths;
    std::int32_t messageCode = 0;
    const std::uint32_t result = state_.core->ExportCertificates(&certificates, &lengths, &messageCode);
    // A nonzero result or message code is reported with the message's catalogue text, as an alert
    // or to the script depending on withUI.
    if (result != 0 || messageCode != 0) {
        ReportNote(state_,
                   MakeAlertNote(state_, messageCode, catalogueText(state_, static_cast<std::uint32_t>(messageCode)),
                                 true, result),
                   withUI);
        return 0;
    }
    // Empty output answers 0 without any note.
    if (certificates.empty() || lengths.empty()) return 0;
    ZvDict* list = host.newDict();
    std::size_t offset = 0;
    // lengths holds one 4-byte length per certificate in native byte order, and certificates holds
    // their bytes back to back. For example, lengths 300 and 500 give key "0" with bytes 0–299 and
    // key "1" with bytes 300–799.
    for (std::uint32_t i = 0; i < lengths.cbData() / 4; ++i) {
        std::uint32_t length = 0;
        std::memcpy(&length, lengths.bytes().data() + 4 * i, 4);
        // A length reaching past the remaining bytes ends the list, and the entries copied so far
        // are kept.
        if (length > certificates.cbData() - offset) break;
        // Each certificate is copied into memory from the host allocator before it is put into the
        // dictionary.
        void* copy = host.allocate(length);
        if (copy == nullptr) break;
        if (length != 0) std::memcpy(copy, certificates.bytes().data() + offset, length);
        char key[16];
        std::snprintf(key, sizeof key, "%u", i);
        host.putBinary(list, key, copy, length);
        offset += length;
    }
    // The list goes in as "certs" even when it holds no entries.
    host.putDict(parameters, "certs", list);
    return 1;
}

std::int32_t DSHandler::PerformOperation(void* engine, std::int32_t operation, ZvDict* parameters, ZvBool16 withUI) {
    CHandlerEngine* e = engineOf(engine);
    if (e == nullptr) return -2;
    // Signing with UI answers 1 here, while signing without UI looks up the script's chosen
    // certificate. Operations other than signing and certificate listing answer 0.
    return boundary(*e, LinePerformOperation, -2, [&]() -> std::int32_t {
        if (operation == ZV_OP_SIGN) return withUI != 0 ? 1 : chooseScriptCertificate(*e, parameters);
        if (operation == ZV_OP_LIST_CERTIFICATES) return listCertificates(*e, parameters, withUI != 0);
        return 0;
    });
}

// --- signing, validation and appearance

std::int32_t DSHandler::GetSigProperties(void* engine, ZvSigPropertiesRequest* request) {
    CHandlerEngine* e = engineOf(engine);
    if (e == nullptr || request == nullptr) return -1;
    // A SigningFlow is built per call around the engine. Anything it throws becomes the engine's
    // last error and -1.
    return boundary(*e, LineGetSigProperties, -1, [&] {
        SigningFlow(state_, *e).GetSigProperties(*request);
        return 1;
    });
}

std::int32_t DSHandler::GetSigValue(void* engine, ZvSigValueRequest* request) {
    CHandlerEngine* e = engineOf(engine);
    if (e == nullptr || request == nullptr) return -1;
    return boundary(*e, LineGetSigValue, -1, [&] {
        SigningFlow(state_, *e).GetSigValue(*request);
        return 1;
    });
}

std::int32_t DSHandler::ValidateSignature(void* engine, ZvValidateRequest* request) {
    CHandlerEngine* e = engineOf(engine);
    if (e == nullptr || request == nullptr) return -1;
    return boundary(*e, LineValidateSignature, -1, [&] {
        VerificationFlow(state_, *e).ValidateSignature(*request);
        return 1;
    });
}

std::int32_t DSHandler::ShowValidationDialog(void* engine, ZvValidationDialogRequest* request) {
    CHandlerEngine* e = engineOf(engine);
    if (e == nullptr || request == nullptr) return -1;
    return boundary(*e, LineShowValidationDialog, -1, [&] {
        VerificationFlow(state_, *e).ShowValidationDialog(*request);
        return 1;
    });
}

std::int32_t DSHandler::ShowPropertiesDialog(void* engine, ZvPropertiesDialogRequest* request) {
    CHandlerEngine* e = engineOf(engine);
    if (e == nullptr || request == nullptr) return -1;
    return boundary(*e, LineShowPropertiesDialog, -1, [&] {
        VerificationFlow(state_, *e).ShowPropertiesDialog(*request);
        return 1;
    });
}

ZvText* DSHandler::GetValidationText(ZvDict* result, std::int32_t kind) {
    // Needs no engine. Any exception answers null, as does an absent or empty text.
    return zv::guardOr<ZvText*>(nullptr, [&]() -> ZvText* {
        IHostApi& host = state_.hostApi();
        const std::optional<std::u16string> text = validationText(state_, readResultValues(host, result), kind);
        if (!text || text->empty()) return nullptr;
        return host.textFromWide(*text);
    });
}

std::int32_t DSHandler::CreateAppearance(void* engine, ZvObj** appearance, ZvAppearanceRequest* request) {
    CHandlerEngine* e = engineOf(engine);
    if (e == nullptr || request == nullptr) return -1;
    // A -2 from CreateAppearance passes through unchanged; only exceptions become -1.
    return boundary(*e, LineCreateAppearance, -1,
                    [&] { return zv::plugin::CreateAppearance(state_, *e, appearance, *request); });
}

std::int32_t DSHandler::AnswerFlag(void* engine, void*, std::int32_t flag) {
    if (engineOf(engine) == nullptr) return -1;
    // These three entries answer from their integer arguments alone and ignore the pointer
    // argument.
    return flag != 0 ? 1 : -1;
}

std::int32_t DSHandler::AnswerTriple(void* engine, std::int32_t a, void*, std::int32_t b, std::int32_t c) {
    if (engineOf(engine) == nullptr) return -1;
    // Unlike the other two entries, success here is 0: all of a, b and c nonzero gives 0, and any
    // zero gives -1.
    return a != 0 && b != 0 && c != 0 ? 0 : -1;
}

std::int32_t DSHandler::AnswerSecond(void* engine, std::int32_t a) {
    if (engineOf(engine) == nullptr) return -1;
    return a != 0 ? 1 : -1;
}

}  // namespace zv::plugin
