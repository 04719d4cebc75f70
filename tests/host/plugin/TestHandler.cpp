// The test plug-in's signature handler.

#include <openssl/cms.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pki/cades/CadesBesEncoder.h"
#include "pki/certificates/Certificate.h"
#include "pki/keys/KeyFile.h"
#include "pki/openssl/GostAlgorithms.h"
#include "pki/openssl/GostEngine.h"
#include "plugin/TestPlugin.h"
#include "zvlib/TextCodec.h"

namespace testplugin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Per-engine state carried from choosing the certificate through to signing. It holds the
// certificate bytes, the password from the parameters, the requested CAdES type (-1 until
// GetSigProperties reads one) and whether a custom appearance was asked for.
struct Engine {
    Bytes certificate;
    std::u16string password;
    std::int32_t cadesType = -1;
    bool wantsAppearance = false;
    bool scripted = false;  // inside operation 13 begun without user interface
};

// The single handler record given to the host; recordEngine owns the engine it points at.
ZvHandlerRecord record{};
std::unique_ptr<Engine> recordEngine;
// callbacksMade keeps the filled record across registrations, while registered tells whether the
// host accepted it.
bool callbacksMade = false;
bool registered = false;

// A null engine from the host means the record's own engine. After unregisterHandler that is null
// too, so the entries answer with their error codes.
Engine* engineOf(void* e) { return static_cast<Engine*>(e != nullptr ? e : record.engine); }
// Appends to the shared call log that the tests read, for example to count ValidateSignature
// calls.
void note(const char* call) { g.state.calls.emplace_back(call); }

std::string cp1251(const std::u16string& s) { return Zarvena::text::utf16ToCp1251(s); }

// Reports a failure through the host script's ErrorInfo.Message, with the text converted to CP1251
// and written as a quoted script string.
void scriptError(const std::u16string& text) {
    const std::string line = "ErrorInfo.Message = \"" + cp1251(text) + "\";";
    g.forms->runScript(nullptr, line.c_str());
}

// A missing dictionary or key gives nullopt, so callers can tell an absent value from an empty
// one.
std::optional<std::u16string> text(const ZvDict* d, const char* key) {
    const ZvText* t = nullptr;
    if (d == nullptr || !g.dict->getText(d, key, &t)) return std::nullopt;
    return std::u16string(g.support->textWide(t));
}

// Reads two hex digits per byte: u"3082" gives {0x30, 0x82}.
Bytes fromHex(const std::u16string& hex) {
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const std::string pair = Zarvena::text::utf16ToUtf8(hex.substr(i, 2));
        out.push_back(static_cast<std::uint8_t>(std::strtoul(pair.c_str(), nullptr, 16)));
    }
    return out;
}

// The test PKI directory comes from ZVPDF_TESTPKI; if the variable is unset, the path is empty.
std::filesystem::path pkiDir() {
    const char* d = std::getenv("ZVPDF_TESTPKI");
    return d ? d : "";
}

// A file that cannot be opened gives no bytes.
Bytes readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The test PKI keeps each key beside its certificate.
std::filesystem::path keyFor(const Bytes& certificate) {
    // Errors opening the directory go into ec instead of throwing, and the loop then finds
    // nothing.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(pkiDir(), ec)) {
        if (entry.path().extension() != ".cer") continue;
        // Certificates are matched by their exact bytes, not by file name.
        if (readFile(entry.path()) != certificate) continue;
        auto key = entry.path();
        // For example, ee-2001.cer becomes ee-2001.key.pem.
        key.replace_extension(".key.pem");
        return key;
    }
    // An empty path means no key was found, which PerformOperation treats as failure.
    return {};
}

// Every buffer handed to the host is copied into memory from the host's own allocator.
void* hostCopy(const void* data, std::size_t length) {
    void* p = g.core->allocate(length);
    std::memcpy(p, data, length);
    return p;
}

ZvText* hostText(const std::u16string& s) { return g.support->textFromWide(s.c_str()); }

// Entries.
void* NewEngine() { return std::make_unique<Engine>().release(); }
// The unique_ptr deletes the engine when it leaves scope.
void DestroyEngine(void* e) { std::unique_ptr<Engine> owned(static_cast<Engine*>(e)); }
ZvBool16 GetBoolProperty(void* e, const char* key, ZvBool16 def) {
    if (engineOf(e) == nullptr || key == nullptr) return def;
    // Offers both visible and invisible signing.
    if (std::strcmp(key, "signVisible") == 0 || std::strcmp(key, "signInvisible") == 0) return 1;
    return def;
}
ZvAtom GetAtomProperty(void*, const char* key) {
    // Both handler-name keys answer with the same atom.
    if (key != nullptr && (std::strcmp(key, "DigSigHandlerName") == 0 || std::strcmp(key, "PubSecHandlerName") == 0))
        return g.core->atomFromText("Zarvena PDF");
    return ZV_NULL_ATOM;
}
std::int32_t GetInt32Property(void* e, const char* key, std::int32_t def) {
    // The version is answered before the engine check, so it is known even when there is no
    // engine.
    if (key != nullptr && std::strcmp(key, "version") == 0) return 1;
    if (engineOf(e) == nullptr || key == nullptr) return def;
    if (std::strcmp(key, "appearances") == 0) {
        // The appearance list is opened only to count its entries and is closed straight away.
        ZvAppearanceList* list = g.pubsec->openAppearances();
        const std::int32_t n = g.pubsec->appearanceCount(list);
        g.pubsec->closeAppearances(list);
        return n;
    }
    return def;
}
ZvText* GetTextProperty(void* e, const char* key, std::int32_t) {
    if (engineOf(e) == nullptr || key == nullptr) return nullptr;
    if (std::strcmp(key, "exception") == 0) return hostText(u"A parameter had an incorrect value.");
    return nullptr;
}
std::int32_t BeginOperation(void* e, ZvDoc*, std::int32_t operation, const ZvText*, ZvDict*, ZvBool16 withUI) {
    if (engineOf(e) == nullptr) return -1;
    // Logged as Begin followed by the operation number.
    note(("Begin" + std::to_string(operation)).c_str());
    // Like the product's handler: the script bracket with the user interface
    // is the user's road.
    if (operation == ZV_OP_SCRIPT) engineOf(e)->scripted = withUI == 0;
    return operation == 8 || operation > 18 ? 0 : 1;
}
std::int32_t EndOperation(void* e, std::int32_t operation) {
    if (engineOf(e) == nullptr) return -1;
    note(("End" + std::to_string(operation)).c_str());
    // Clearing the flag here means that the next GetSigProperties outside a script bracket goes
    // back to the dialog.
    if (operation == ZV_OP_SCRIPT) engineOf(e)->scripted = false;
    return 1;
}
std::int32_t IsOperationReady(void* e, std::int32_t) { return engineOf(e) ? 1 : -1; }
std::int32_t PerformOperation(void* e, std::int32_t operation, ZvDict* parameters, ZvBool16 withUI) {
    Engine* engine = engineOf(e);
    if (engine == nullptr) return -2;
    note("PerformOperation");
    // Only operation 1 without the user interface does any work. With the interface the answer is
    // 1; any other operation without it gets 0.
    if (operation != 1 || withUI) return withUI ? 1 : 0;
    ZvDict* cert = nullptr;
    // The certificate arrives as hex text under the binary key of oEndUserSignCert.
    if (parameters == nullptr || !g.dict->getDict(parameters, "oEndUserSignCert", &cert)) return 0;
    const auto hex = text(cert, "binary");
    if (!hex) return 0;
    engine->certificate = fromHex(*hex);
    // Succeeds only when the hex gave bytes and the test PKI holds a key for them, because signing
    // later loads that key.
    return engine->certificate.empty() || keyFor(engine->certificate).empty() ? 0 : 1;
}
// The certificate dialog of the user road; false when it was not shown or
// the user cancelled it.
bool chooseInDialog(Engine& engine, ZvDoc* document) {
    // A modal parent of 0 means there is no document window, so an alert is shown in place of the
    // dialog.
    if (g.win->modalParent(document) == 0) {
        g.view->alert(u"Test", u"No document window for the dialog.", 0);
        return false;
    }
    note("CertificateDialog");
    // An empty dialog certificate stands for the user cancelling.
    if (g.state.dialogCertificate.empty()) return false;
    engine.certificate = readFile(pkiDir() / g.state.dialogCertificate);
    return true;
}

std::int32_t GetSigProperties(void* e, ZvSigPropertiesRequest* r) {
    Engine* engine = engineOf(e);
    if (engine == nullptr) return -1;
    note("GetSigProperties");
    double cades = 0;
    // cadesType is optional. A value of 0, or any value other than 1, 5 and 93, sets a script
    // error through ErrorInfo.Message while the call still answers 1.
    if (g.dict->getNumber(r->parameters, "cadesType", &cades)) {
        engine->cadesType = static_cast<std::int32_t>(cades);
        if (engine->cadesType == 0) {
            scriptError(u"Формат подписи не определен.");
            return 1;
        }
        if (engine->cadesType != 1 && engine->cadesType != 5 && engine->cadesType != 93) {
            scriptError(u"Указанный формат подписи не поддерживается.");
            return 1;
        }
    }
    // The password is replaced only when the parameters carry one.
    if (auto pw = text(r->parameters, "password")) engine->password = *pw;
    // A scripted bracket skips the dialog and keeps the certificate that PerformOperation stored.
    if (!engine->scripted && !chooseInDialog(*engine, r->document)) return 1;
    // Without a certificate, nothing is put into the request.
    if (engine->certificate.empty()) return 1;
    ZvDict* custom = nullptr;
    std::int32_t type = 0;
    // Only appearanceType 4 inside oCustomAppearance asks for the plug-in's own appearance.
    engine->wantsAppearance = g.dict->getDict(r->parameters, "oCustomAppearance", &custom) &&
                              g.dict->getInt(custom, "appearanceType", &type) && type == 4;
    if (engine->wantsAppearance) g.dict->putString(r->appearance, "type", "ZarvenaAP");
    // Stored under "0", the key from which ValidateSignature and ShowPropertiesDialog read the
    // certificate.
    g.dict->putBinary(r->certificates, "0", hostCopy(engine->certificate.data(), engine->certificate.size()),
                      static_cast<std::uint32_t>(engine->certificate.size()));
    r->dialogMode = 1;
    r->hostDialogShown = 0;
    return 1;
}
std::int32_t Authenticate(void* e, ZvDoc*, const ZvText*, ZvBool16 withUI) {
    if (engineOf(e) == nullptr) return -1;
    // Authentication succeeds only when the user interface is allowed.
    return withUI ? 1 : 0;
}
// Called twice. The first call, without compute, reports the size to reserve in /Contents; the
// second, with compute and the data, produces the signature.
std::int32_t GetSigValue(void* e, ZvSigValueRequest* r) {
    Engine* engine = engineOf(e);
    if (engine == nullptr) return -1;
    note(r->compute ? "GetSigValue1" : "GetSigValue0");
    r->length = 0;
    if (!r->compute) {
        r->length = g.state.signatureSize;
        return 1;
    }
    // Without data there is nothing to sign, and the length stays 0.
    if (r->data == nullptr) return 1;
    // failSigning makes the compute pass fail with a key-container message in the script, leaving
    // the length at 0.
    if (g.state.failSigning) {
        scriptError(u"Не удалось получить доступ к контейнеру с закрытым ключом.");
        return 1;
    }
    try {
        // The GOST engine is loaded before any certificate or key is decoded.
        zv::pki::gostEngine();
        const auto cert = zv::pki::Certificate::decode(engine->certificate);
        // The key is the .key.pem file beside the matching certificate, opened with the password
        // taken by GetSigProperties.
        const auto key = zv::pki::KeyFile::load(keyFor(engine->certificate)).open(engine->password);
        zv::pki::cades::CadesBesEncoder encoder(cert.encoding(), key.get(),
                                                zv::pki::gostDigestOid(cert.publicKeyAlgorithmOid()));
        std::uint8_t buffer[8192];
        std::uint32_t length = 0;
        // Bytes arrive in chunks of at most 8192. The largest chunk and the running total are kept
        // so tests can check how the host feeds the data.
        while (g.pubsec->nextChunk(r->data, buffer, sizeof buffer, &length)) {
            g.state.largestSignChunk = std::max(g.state.largestSignChunk, length);
            g.state.signedBytes += length;
            encoder.update(std::span<const std::uint8_t>(buffer, length));
            // Lets tests process window events in the middle of reading.
            if (g.state.eventsWhileReading) g.win->processEvents();
        }
        Bytes value = encoder.finish();
        // oversize makes the value 10 bytes longer than the reserved size, filled with 0x30 bytes.
        if (g.state.oversize) value.resize(g.state.signatureSize + 10, 0x30);
        // The certificate is cleared, so the next signature has to choose one again.
        engine->certificate.clear();
        r->value = hostCopy(value.data(), value.size());
        r->length = static_cast<std::uint32_t>(value.size());
        g.state.lastCadesType = engine->cadesType;
        return 1;
    } catch (const std::exception& ex) {
        scriptError(Zarvena::text::utf8ToUtf16(ex.what()));
        return -1;
    }
}

// Deleters for unique_ptr over OpenSSL objects, so each object is freed on every path out of
// ValidateSignature.
struct CmsFree {
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct StoreFree {
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
};
struct CertFree {
    void operator()(X509* p) const { X509_free(p); }
};
struct CtxFree {
    void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
};

// If the certificates, data or signature are missing, or no certificate sits under "0", it answers
// 1 and writes no result.
std::int32_t ValidateSignature(void* e, ZvValidateRequest* r) {
    if (engineOf(e) == nullptr) return -1;
    note("ValidateSignature");
    const void* certData = nullptr;
    std::uint32_t certLength = 0;
    if (r->certificates == nullptr || r->data == nullptr || r->signature == nullptr ||
        !g.dict->getBinary(r->certificates, "0", &certData, &certLength))
        return 1;
    zv::pki::gostEngine();
    // The test plug-in may hold the bytes; a real handler streams them.
    std::unique_ptr<BIO, BioFree> content(BIO_new(BIO_s_mem()));
    // The whole signed content is collected in a memory BIO, and the largest chunk is recorded as
    // it is when signing.
    std::uint8_t buffer[8192];
    std::uint32_t length = 0;
    while (g.pubsec->nextChunk(r->data, buffer, sizeof buffer, &length)) {
        g.state.largestVerifyChunk = std::max(g.state.largestVerifyChunk, length);
        BIO_write(content.get(), buffer, static_cast<int>(length));
    }
    const unsigned char* p = r->signature;
    // d2i advances p. A signature that does not parse as CMS leaves cms null, and the result stays
    // at digest 0 and id 1 with no trust.
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_ContentInfo(nullptr, &p, r->signatureLength));
    std::int32_t digest = 0, id = 1, trust = 0, idFull = 0;
    if (cms) {
        // CMS_BINARY leaves line endings untouched, and CMS_NO_SIGNER_CERT_VERIFY keeps the chain
        // out of this check. The check therefore covers only the signature and the content digest.
        const bool intact = CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr,
                                       CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
        digest = intact ? 7 : 6;
        id = intact ? 3 : 2;
        const auto* c = static_cast<const unsigned char*>(certData);
        std::unique_ptr<X509, CertFree> signer(d2i_X509(nullptr, &c, certLength));
        std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
        std::unique_ptr<X509_STORE_CTX, CtxFree> ctx(X509_STORE_CTX_new());
        // The chain is checked only for an intact signature, using the certificate under "0" and
        // the ca-chain.pem file from the test PKI.
        if (intact && signer && store && ctx &&
            X509_STORE_load_file(store.get(), (pkiDir() / "ca-chain.pem").c_str()) == 1 &&
            X509_STORE_CTX_init(ctx.get(), store.get(), signer.get(), nullptr) == 1 &&
            X509_verify_cert(ctx.get()) == 1) {
            id = 4;
            trust = 0xFFFF;
            idFull = 14;
        }
    }
    // Written whenever the inputs were present, so the host and GetValidationText can read digest.
    g.dict->putInt(r->result, "digest", digest);
    g.dict->putInt(r->result, "trustFlags", trust);
    g.dict->putInt(r->result, "id", id);
    g.dict->putInt(r->result, "idFull", idFull);
    g.dict->putInt(r->result, "cadesType", cms ? 1 : -1);
    // The script variable is set alongside cadesType: one text when the CMS parsed, another when
    // it did not.
    g.forms->runScript(nullptr, cms ? "VerifiedCadesType = \"1\";" : "VerifiedCadesType = \"4294967295\";");
    return 1;
}
std::int32_t ShowValidationDialog(void* e, ZvValidationDialogRequest* r) {
    if (engineOf(e) == nullptr || r == nullptr) return -1;
    note("ShowValidationDialog");
    // Tests decide through showProperties whether the host goes on to the properties dialog.
    r->showProperties = g.state.showProperties ? 1 : 0;
    return 1;
}
std::int32_t ShowPropertiesDialog(void* e, ZvPropertiesDialogRequest* r) {
    if (engineOf(e) == nullptr || r == nullptr) return -1;
    note("ShowPropertiesDialog");
    // The info from the latest properties dialog replaces whatever an earlier one recorded.
    g.state.signatureInfo.clear();
    for (const char* key : {"M", "Location", "ContactInfo", "Reason"}) {
        const char* value = nullptr;
        if (g.dict->getString(r->signatureInfo, key, &value)) g.state.signatureInfo[key] = value;
    }
    const void* certificate = nullptr;
    g.state.propertiesCertificateLength = 0;
    // The certificate length stays 0 when nothing is stored under "0".
    g.dict->getBinary(r->certificates, "0", &certificate, &g.state.propertiesCertificateLength);
    ZvDict* adbe = nullptr;
    // -1 records that no ADBE icon state was given.
    g.state.propertiesIconState = -1;
    if (g.dict->getDict(r->result, "ADBE", &adbe)) g.dict->getInt(adbe, "sigIconState", &g.state.propertiesIconState);
    r->answer = 0;
    // Queued answers are used one per dialog, front first; when none are queued the answer is 0.
    if (!g.state.propertiesAnswers.empty()) {
        r->answer = g.state.propertiesAnswers.front();
        g.state.propertiesAnswers.erase(g.state.propertiesAnswers.begin());
    }
    return 1;
}
ZvText* GetValidationText(ZvDict* result, std::int32_t kind) {
    std::int32_t digest = 0;
    // The texts depend only on digest, which ValidateSignature sets to 7 for an intact signature.
    if (result == nullptr || !g.dict->getInt(result, "digest", &digest)) return nullptr;
    // Kinds 1 to 4 get the summary line, kind 5 gets the digest line, and any other kind gets
    // nothing.
    if (kind >= 1 && kind <= 4)
        return hostText(digest == 7 ? u"Signature is valid." : u"Signature is failed validation.");
    if (kind == 5)
        return hostText(digest == 7 ? u"- The signature document digest is valid."
                                    : u"- The signature document digest is invalid.");
    return nullptr;
}

// The statutory stamp, as the real plug-in lays it out: heading, the
// certificate's line and the frame.
std::int32_t CreateAppearance(void* e, ZvObj** out, ZvAppearanceRequest* r) {
    Engine* engine = engineOf(e);
    if (engine == nullptr) return -1;
    note("CreateAppearance");
    ZvFixedRect rect{};
    if (!g.model->annotRect(r->widget, &rect)) return -2;
    // Widget width and height as floats, taken from the annotation's fixed-point rectangle.
    const float w = g.cos->floatFromFixed(rect.right - rect.left);
    const float h = g.cos->floatFromFixed(rect.top - rect.bottom);
    // The frame's operators in a stream whose dictionary calls it an image,
    // as the real builder makes it: the host reads it and must not write it.
    ZvObj* borderDict = g.cos->newDict(r->document);
    g.cos->dictPut(borderDict, "Type", g.cos->newName(r->document, "XObject"));
    g.cos->dictPut(borderDict, "Subtype", g.cos->newName(r->document, "Image"));
    g.cos->dictPut(borderDict, "Name", g.cos->newName(r->document, "X"));
    // 31 is the length of the operator text.
    ZvObj* border = g.cos->newStream(r->document, "q 2 w 0 0 0 RG 2 2 m 2 10 l S Q", 31, borderDict);
    ZvText* heading = g.support->textFromWide(u"     ДОКУМЕНТ ПОДПИСАН\nЭЛЕКТРОННОЙ ПОДПИСЬЮ");
    ZvText* owner = g.support->textFromWide(u"Test signer");
    // The entries chain through their pointer field: head points to line and line to frame, and
    // layoutEntries starts from head. Their boxes are fractions of the widget; for a 200 by 60
    // widget, the owner line gets 10, 30, 190, 10 and the heading gets 40, 54, 180, 36.
    ZvLayoutEntry frame{{0, g.cos->fixedFromFloat(h), g.cos->fixedFromFloat(w), 0}, nullptr, 0, border, nullptr, 1.0f};
    ZvLayoutEntry line{{g.cos->fixedFromFloat(w / 20), g.cos->fixedFromFloat(h / 2), g.cos->fixedFromFloat(w - w / 20),
                        g.cos->fixedFromFloat(h / 6)},
                       owner,
                       0,
                       nullptr,
                       &frame,
                       1.0f};
    ZvLayoutEntry head{{g.cos->fixedFromFloat(w / 5), g.cos->fixedFromFloat(h - h / 10),
                        g.cos->fixedFromFloat(w - w / 10), g.cos->fixedFromFloat(h * 3 / 5)},
                       heading,
                       0,
                       nullptr,
                       &line,
                       1.0f};
    ZvLayoutRequest layout{};
    layout.font = g.core->atomFromText("Helvetica");
    layout.fallbackFont = ZV_NULL_ATOM;
    layout.scalePercent = 100.0f;
    layout.xFactor = layout.yFactor = 1.0f;
    layout.flags = 48;
    ZvFixedRect box{0, g.cos->fixedFromFloat(h), g.cos->fixedFromFloat(w), 0};
    ZvObj* content = g.digsig->layoutEntries(r->document, &layout, sizeof layout, &head, &box);
    // The texts are released whether or not the layout succeeded.
    g.support->textDestroy(heading);
    g.support->textDestroy(owner);
    if (content == nullptr) return -2;
    ZvLayeredRequest layered{};
    layered.size = sizeof layered;
    layered.document = r->document;
    layered.content = content;
    // The layered request takes the size in fixed units, unconverted.
    layered.width = rect.right - rect.left;
    layered.height = rect.top - rect.bottom;
    layered.flags[0] = layered.flags[1] = layered.flags[2] = 1;
    ZvObj* result = g.digsig->wrapLayered(&layered);
    if (result == nullptr) return -2;
    *out = result;
    return 1;
}

}  // namespace

// Fills the record only on the first call since the last unregister, then asks the host to
// register it. It answers false only when the record is already registered; a host refusal still
// answers true and shows only in state.handlerRegistered.
bool registerHandler() {
    if (registered) return false;
    if (!callbacksMade) {
        record = ZvHandlerRecord{};
        record.size = ZV_HANDLER_RECORD_SIZE;
        recordEngine = std::make_unique<Engine>();
        record.engine = recordEngine.get();
        record.NewEngine = NewEngine;
        record.DestroyEngine = DestroyEngine;
        record.GetBoolProperty = GetBoolProperty;
        record.GetAtomProperty = GetAtomProperty;
        record.GetInt32Property = GetInt32Property;
        record.GetTextProperty = GetTextProperty;
        record.BeginOperation = BeginOperation;
        record.EndOperation = EndOperation;
        record.IsOperationReady = IsOperationReady;
        record.PerformOperation = PerformOperation;
        record.GetSigProperties = GetSigProperties;
        record.Authenticate = Authenticate;
        record.GetSigValue = GetSigValue;
        record.ValidateSignature = ValidateSignature;
        record.ShowValidationDialog = ShowValidationDialog;
        record.ShowPropertiesDialog = ShowPropertiesDialog;
        record.GetValidationText = GetValidationText;
        record.CreateAppearance = CreateAppearance;
        callbacksMade = true;
    }
    registered = g.pubsec->registerHandler(g.extension, &record) != 0;
    g.state.handlerRegistered = registered;
    return true;
}

// Unregisters the record if the host accepted it, then empties the record and frees its engine, so
// the next registerHandler builds both afresh.
void unregisterHandler() {
    if (!callbacksMade) return;
    if (registered) g.pubsec->unregisterHandler(&record);
    registered = false;
    g.state.handlerRegistered = false;
    record = ZvHandlerRecord{};
    recordEngine.reset();
    callbacksMade = false;
}

}  // namespace testplugin
