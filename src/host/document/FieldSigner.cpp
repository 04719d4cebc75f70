/*
 * Signs one signature field of an open PDF through the loaded signature handler and writes the
 * result as an incremental update. Before the handler is asked for anything, sign refuses what
 * must not be signed: a document certified against changes, a second certification, a bad page, a
 * name already taken or a box off the page. It then builds the widget, opens the operation bracket
 * and asks the handler for certificate and appearance properties, an appearance and the size to
 * reserve. It links the widget into the page and the form, collects the new objects and hands the
 * update to SignedFileWriter, whose callback feeds the covered bytes to the handler for the
 * signature value. A handler's refusal returns as a FieldOutcome with its message and code; host
 * failures throw HostError.
 */
#include "host/document/FieldSigner.h"

#include <qpdf/QPDF.hh>

#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

#include "host/Host.h"
#include "host/HostError.h"
#include "host/HostLanguage.h"
#include "host/appearance/AppearanceService.h"
#include "host/document/DataSource.h"
#include "host/document/DocumentCertification.h"
#include "host/document/IncrementalUpdate.h"
#include "host/document/PdfDocument.h"
#include "host/document/SignedFileWriter.h"
#include "host/document/StampGeometry.h"
#include "host/plugins/HostText.h"
#include "host/plugins/OperationScope.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace win = Zarvena::win;

namespace {

// A new engine of the handler for one signing, destroyed after it; the
// record's own engine when not asked for or the handler makes none.
class FreshEngine {
public:
    // An engine is made only when asked for and only when the handler offers both NewEngine and
    // DestroyEngine, so every engine made can be destroyed. A null from NewEngine falls back to
    // the record's engine.
    FreshEngine(ZvHandlerRecord* record, bool wanted) : record_(record) {
        if (wanted && record->NewEngine != nullptr && record->DestroyEngine != nullptr) made_ = record->NewEngine();
    }
    ~FreshEngine() {
        if (made_ != nullptr) record_->DestroyEngine(made_);
    }
    // A copy would destroy the same engine twice.
    FreshEngine(const FreshEngine&) = delete;
    FreshEngine& operator=(const FreshEngine&) = delete;
    void* engine() const { return made_ != nullptr ? made_ : record_->engine; }

private:
    ZvHandlerRecord* record_;
    void* made_ = nullptr;
};

// The handler said no; carries its message and code out of the signing
// callbacks.
struct Refusal {
    std::u16string message;
    // 0 means the handler gave no usable code.
    std::uint32_t code = 0;
};

// The embedder cancelled while the handler read the bytes: its value is
// thrown away.
struct Cancelled {};

// The host's failure inside the signing callback, already in its words:
// passed on as it is, not as a failure to save.
struct SigningFault {
    HostError error;
};

// A signature would change a document certified with no changes allowed:
// the document, not the file, is write-protected. Access denied (5) stays
// the file system's.
constexpr std::uint32_t kCertifiedNoChanges = win::ERROR_WRITE_PROTECT;

// ErrorInfo.Code as the handler wrote it: a decimal system error. Anything
// else (a sign, a letter, more than 32 bits) is no code at all.
std::uint32_t decimalCode(const std::optional<std::u16string>& text) {
    // At most ten digits are accepted. A ten-digit value above 4294967295 still passes this length
    // test and is rejected at the end. For example, "5" gives 5, while "-5" or "0x5" gives 0.
    if (!text || text->empty() || text->size() > 10) return 0;
    std::uint64_t value = 0;
    for (char16_t c : *text) {
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    return value <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(value) : 0;
}

// A handler asking for more than this to be reserved is broken.
constexpr std::uint32_t kMaxSignatureSize = 16u << 20;
constexpr std::uint32_t kReadOnly = 1;
// The PDF annotation flags Print (4) and Locked (128), 132 together.
constexpr int kPrintAndLocked = 4 | 128;

std::u16string takeText(ZvText* text) {
    // Taking ownership frees the handler's text even when it is empty; a null pointer gives empty
    // text.
    std::unique_ptr<ZvText_> owned(text);
    return owned ? owned->text : std::u16string();
}

std::string pdfDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "D:%Y%m%d%H%M%S", &local);
    // tm_gmtoff is in seconds east of UTC. For example, -12600 gives 210 minutes and the zone
    // -03'30'.
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[40];
    std::snprintf(zone, sizeof zone, "%c%02ld'%02ld'", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(buffer) + zone;
}

QPDFObjectHandle numbers(std::initializer_list<double> values) {
    QPDFObjectHandle a = QPDFObjectHandle::newArray();
    // Each number is written as a real with four decimal places.
    for (double v : values) a.appendItem(QPDFObjectHandle::newReal(v, 4));
    return a;
}

// The handler draws the background and border the widget names.
void setFrame(QPDFObjectHandle& widget, const WidgetFrame& frame) {
    QPDFObjectHandle mk = QPDFObjectHandle::newDictionary();
    if (frame.background) {
        const auto& c = *frame.background;
        // Only the first three components of the colour are written.
        mk.replaceKey("/BG", numbers({c[0], c[1], c[2]}));
    }
    if (frame.border) {
        const auto& c = *frame.border;
        mk.replaceKey("/BC", numbers({c[0], c[1], c[2]}));
        QPDFObjectHandle bs = QPDFObjectHandle::newDictionary();
        bs.replaceKey("/W", QPDFObjectHandle::newReal(frame.width, 2));
        // /S /S is the solid border style.
        bs.replaceKey("/S", QPDFObjectHandle::newName("/S"));
        widget.replaceKey("/BS", bs);
    }
    // /MK is left out when neither colour is set.
    if (mk.getKeys().empty()) return;
    widget.replaceKey("/MK", mk);
}

struct AppearanceTooDeep {};

// New objects reachable from a written one are written too; objects of
// earlier revisions are referenced, never rewritten.
void collectNew(QPDFObjectHandle object, int firstNew, const QPDFObjGen& skip,
                std::map<QPDFObjGen, QPDFObjectHandle>& out, int depth) {
    // Nesting deeper than 64 levels is refused instead of recursing on. Cycles are cut earlier by
    // the out.count check.
    if (depth > 64) throw AppearanceTooDeep{};
    if (object.isIndirect()) {
        const QPDFObjGen og = object.getObjGen();
        // Skipped here: the signature itself (addSignature writes it with its placeholder),
        // objects of earlier revisions, objects already collected, and reserved objects.
        if (og == skip || og.getObj() < firstNew || out.count(og) != 0 || object.isReserved()) return;
        out.emplace(og, object);
    }
    QPDFObjectHandle container = object.isStream() ? object.getDict() : object;
    if (container.isDictionary()) {
        for (const auto& key : container.getKeys()) {
            QPDFObjectHandle child = container.getKey(key);
            // Indirect children are followed only when they are new. Direct arrays and
            // dictionaries are always entered because they may reference new objects. Scalars are
            // skipped.
            if (child.isIndirect() ? child.getObjGen().getObj() >= firstNew : (child.isArray() || child.isDictionary()))
                collectNew(child, firstNew, skip, out, depth + 1);
        }
    } else if (container.isArray()) {
        for (int i = 0; i < container.getArrayNItems(); ++i) {
            QPDFObjectHandle child = container.getArrayItem(i);
            if (child.isIndirect() ? child.getObjGen().getObj() >= firstNew : (child.isArray() || child.isDictionary()))
                collectNew(child, firstNew, skip, out, depth + 1);
        }
    }
}

std::string unusedFieldName(PdfDocument& document) {
    // Takes the first free SignatureN counting from 1. For example, with Signature1 and Signature2
    // taken, the name is Signature3.
    for (int i = 1;; ++i) {
        std::string name = "Signature" + std::to_string(i);
        if (!document.fieldExists(name)) return name;
    }
}

}  // namespace

FieldOutcome FieldSigner::sign(PdfDocument& document, FieldRequest& request) {
    const HostLanguage language = host_.options().language;
    auto say = [language](const char16_t* english, const char16_t* russian) {
        return hostText(language, english, russian);
    };
    auto number = [](long long n) { return Zarvena::text::utf8ToUtf16(std::to_string(n)); };

    SigningProgress& progress = host_.signingProgress();
    // Reset before any early return, so no old count survives a refused signing.
    progress.reset();
    ZvHandlerRecord* h = handler_;
    if (h == nullptr || h->GetSigProperties == nullptr || h->GetSigValue == nullptr)
        throw HostError(win::ERROR_NOT_SUPPORTED,
                        say(u"No signature handler is loaded.", u"Обработчик подписи не загружен."));
    // Refused before the handler is asked for anything (a PIN included).
    const std::optional<int> certification = certificationPermission(document);
    // Only an engaged optional holding 1 matches; an uncertified document (nullopt) goes on.
    if (certification == 1)
        throw HostError(kCertifiedNoChanges,
                        say(u"The document is certified with no changes allowed: it cannot be signed.",
                            u"Документ заверен без права изменений: подписать его нельзя."));
    // A certified document can still take a plain signature, but never a second certification.
    if (certification && request.certifyPermission != 0)
        throw HostError(win::ERROR_ALREADY_EXISTS,
                        say(u"The document is certified already: a document has only one certifying signature.",
                            u"Документ уже заверен: у документа может быть только одна заверяющая подпись."));
    const int pages = document.pageCount();
    // The index is zero-based and the message one-based: index 5 in a 3-page document reads "Page
    // 6 … 3 page(s)".
    if (request.pageIndex < 0 || request.pageIndex >= pages)
        throw HostError(win::ERROR_INVALID_PARAMETER,
                        say(u"Page ", u"Страница ") + number(request.pageIndex + 1) +
                            say(u" is out of range: the document has ", u" вне документа: страниц в документе: ") +
                            number(pages) + say(u" page(s).", u"."));
    // A generated name is free by construction, so it never reaches the two checks below.
    if (request.fieldName.empty()) request.fieldName = unusedFieldName(document);
    // An empty signature field of the document is signed where its widget is.
    std::optional<SignatureField> emptyField;
    // Of several fields with this name, the last one that qualifies is used. It qualifies when its
    // value is not yet a signature dictionary, its field and widget are indirect, and its /Rect is
    // a rectangle.
    if (document.fieldExists(request.fieldName))
        for (SignatureField& field : document.signatureFields())
            if (field.name == request.fieldName && !field.value.isDictionary() && field.field.isIndirect() &&
                field.widget.isIndirect() && field.widget.getKey("/Rect").isRectangle())
                emptyField = field;
    // An existing field of that name that does not qualify, being signed, of another type or
    // direct, is refused.
    if (!emptyField && document.fieldExists(request.fieldName))
        throw HostError(win::ERROR_ALREADY_EXISTS, say(u"A field named ", u"Поле ") +
                                                       Zarvena::text::utf8ToUtf16(request.fieldName) +
                                                       say(u" exists already.", u" уже есть в документе."));
    // A new field's box: on the page and readable, before the handler is asked for anything.
    if (request.rect && !emptyField) {
        // Checked only for a new field given a box. An empty field keeps its own /Rect unchecked.
        const PageBox frame = pageBox(document, request.pageIndex);
        const StampProblem problem = stampProblem(*request.rect, frame);
        if (problem != StampProblem::None)
            throw HostError(win::ERROR_INVALID_PARAMETER,
                            stampProblemText(problem, *request.rect, frame, request.pageIndex, language));
    }
    if (request.certifyPermission != 0) {
        // Range checked only when certification was asked for; 0 means a plain signature.
        if (request.certifyPermission < 1 || request.certifyPermission > 3)
            throw HostError(win::ERROR_INVALID_PARAMETER,
                            say(u"The certification permission must be 1, 2 or 3.",
                                u"Разрешение заверяющей подписи должно быть 1, 2 или 3."));
        // Any field already holding a signature dictionary means the document has been signed.
        for (auto& field : document.signatureFields())
            if (field.value.isDictionary())
                throw HostError(win::ERROR_INVALID_PARAMETER,
                                say(u"A certifying signature must be the document's first signature.",
                                    u"Заверяющая подпись должна быть первой подписью документа."));
    }
    const std::string handlerName = host_.handlerName(h);
    // The name becomes the signature's /Filter below.
    if (handlerName.empty())
        throw HostError(win::ERROR_NOT_SUPPORTED,
                        say(u"The signature handler has no name.", u"У обработчика подписи нет имени."));

    QPDF& qpdf = document.qpdf();
    document.reserveObjectNumbers();
    // firstNew is read before any object is made here; collectNew treats object numbers at or
    // above it as new.
    const int firstNew = document.trailerSize();
    QPDFObjectHandle page = document.page(request.pageIndex);
    // The signature dictionary starts as a reserved placeholder. collectNew skips it, and
    // addSignature writes it with its /Contents gap.
    QPDFObjectHandle signature = QPDFObjectHandle::newReserved(&qpdf);

    std::array<double, 4> r{0, 0, 0, 0};  // left, top, right, bottom
    if (request.rect) r = *request.rect;
    if (emptyField) {
        const QPDFObjectHandle::Rectangle box = emptyField->widget.getKey("/Rect").getArrayAsRectangle();
        // A PDF rectangle is put into the left, top, right, bottom order of r.
        r = {box.llx, box.ury, box.urx, box.lly};
    }
    // Normalised, so a box given in any corner order gets a positive size. For example, r = {100,
    // 50, 20, 80} gives left 20, right 100, bottom 50, top 80.
    const double left = std::min(r[0], r[2]), right = std::max(r[0], r[2]);
    const double bottom = std::min(r[1], r[3]), top = std::max(r[1], r[3]);
    QPDFObjectHandle widget = QPDFObjectHandle::newDictionary();
    widget.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    widget.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
    widget.replaceKey("/FT", QPDFObjectHandle::newName("/Sig"));
    widget.replaceKey("/T", pdfText(request.fieldName));
    widget.replaceKey("/V", signature);
    widget.replaceKey("/F", QPDFObjectHandle::newInteger(kPrintAndLocked));
    widget.replaceKey("/Rect", numbers({left, bottom, right, top}));
    widget.replaceKey("/P", page);
    if (request.lock) widget.replaceKey("/Ff", QPDFObjectHandle::newInteger(kReadOnly));
    if (request.frame) setFrame(widget, *request.frame);
    // For an empty field, the dictionary built above goes unused: its flags, /Rect and frame are
    // not applied, and the existing widget takes the appearance.
    if (emptyField) {
        // The field keeps its own entries; it gets the value, its widget the
        // appearance below.
        widget = emptyField->widget;
        emptyField->field.replaceKey("/V", signature);
        if (request.lock) emptyField->field.replaceKey("/Ff", QPDFObjectHandle::newInteger(kReadOnly));
    } else {
        // A new widget is made indirect so that /Annots and /Fields can reference it and its
        // number lands at or above firstNew.
        widget = qpdf.makeIndirectObject(widget);
    }

    const bool withUI = request.interactive;
    // The user's signing runs in an engine of its own, as the handler makes
    // it: what a script's signing left in the record's engine (script
    // parameters read, the script's appearance allowed) must not decide
    // what the user chose in the handler's dialog. Only the script road
    // opens the script bracket.
    const FreshEngine fresh(h, withUI);
    void* const engine = fresh.engine();

    FormScriptContext& scripts = host_.scripts();
    // Cleared so that a message left by an earlier call is not read as this signing's refusal.
    scripts.erase("ErrorInfo.Message");
    scripts.erase("ErrorInfo.Code");
    // On the user road the handler's failures are alerts it has shown.
    const std::size_t alertsBefore = host_.alerts().size();
    auto newestAlert = [&]() {
        const std::vector<Alert>& alerts = host_.alerts();
        return alerts.size() > alertsBefore ? alerts.back().text : std::u16string();
    };
    auto scriptMessage = [&]() { return scripts.value("ErrorInfo.Message").value_or(u""); };
    // The message is taken from ErrorInfo.Message, then, on the user road, the newest alert, then
    // the handler's "exception" text, then the fallback. The code always comes from
    // ErrorInfo.Code.
    auto handlerMessage = [&](const std::u16string& fallback) {
        std::u16string m = scriptMessage();
        if (m.empty() && request.interactive) m = newestAlert();
        if (m.empty() && h->GetTextProperty != nullptr) m = takeText(h->GetTextProperty(engine, "exception", 0));
        return Refusal{m.empty() ? fallback : m, decimalCode(scripts.value("ErrorInfo.Code"))};
    };
    auto refused = [&](const std::u16string& fallback) {
        Refusal refusal = handlerMessage(fallback);
        return FieldOutcome{false, std::move(refusal.message), refusal.code};
    };

    ZvDoc* doc = document.asDoc();
    ZvDict_* parameters = request.parameters.get();
    OperationScope operation(h, doc, engine);
    // On the script road the script bracket opens before the sign bracket.
    if (!withUI) operation.begin(ZV_OP_SCRIPT, parameters, false);
    operation.begin(ZV_OP_SIGN, parameters, withUI);
    // PerformOperation is optional. When it is present, any answer other than 1 counts as a
    // missing certificate.
    if (h->PerformOperation != nullptr && h->PerformOperation(engine, 1, parameters, withUI ? 1 : 0) != 1)
        return refused(say(u"The signer's certificate was not found.", u"Сертификат подписанта не найден."));

    auto certificates = std::make_unique<ZvDict_>();
    auto appearance = std::make_unique<ZvDict_>();
    ZvSigPropertiesRequest properties{};
    properties.size = sizeof properties;
    properties.parameters = parameters;
    properties.certificates = certificates.get();
    properties.document = doc;
    properties.widget = document.wrap(widget);
    properties.appearance = appearance.get();
    // A handler that answers 1 but leaves ErrorInfo.Message set is still refused.
    if (h->GetSigProperties(engine, &properties) != 1 || !scriptMessage().empty())
        return refused(say(u"The signature handler could not prepare the signature.",
                           u"Обработчик подписи не смог подготовить подпись."));
    // On the user road, no certificate in slot "0" with neither a message nor an alert means the
    // user closed the dialog. It is reported as cancelled, not as a failure.
    if (!certificates->getBinary("0") && withUI && scriptMessage().empty() && newestAlert().empty()) {
        FieldOutcome cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }
    if (!certificates->getBinary("0"))
        return refused(say(u"The signature handler has no certificate to sign with.",
                           u"У обработчика подписи нет сертификата для подписи."));

    QPDFObjectHandle appearanceStream;
    // The handler draws only when its properties set "type" and it offers CreateAppearance.
    // Otherwise a blank stream the size of the field is used, for example 80 x 30 for a field of
    // that size.
    if (appearance->getString("type") && h->CreateAppearance != nullptr) {
        ZvObj* made = nullptr;
        ZvAppearanceRequest ar{sizeof(ZvAppearanceRequest), doc, properties.widget, document.wrap(page)};
        if (h->CreateAppearance(engine, &made, &ar) != 1 || made == nullptr || !made->handle.isStream())
            return refused(say(u"The signature handler could not draw the signature's appearance.",
                               u"Обработчик подписи не смог построить внешний вид подписи."));
        appearanceStream = made->handle;
    } else {
        appearanceStream = AppearanceService::blank(document, right - left, top - bottom);
    }
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", appearanceStream);
    widget.replaceKey("/AP", ap);

    ZvSigValueRequest sizeRequest{};
    sizeRequest.size = sizeof sizeRequest;
    sizeRequest.compute = 0;
    // compute 0 asks only for the size to reserve; a size of 0 is a refusal.
    if (h->GetSigValue(engine, &sizeRequest) != 1 || sizeRequest.length == 0)
        return refused(say(u"The signature handler could not tell the size of the signature.",
                           u"Обработчик подписи не сообщил размер подписи."));
    // More than 16 MiB is thrown as invalid data, not returned as the handler's refusal.
    if (sizeRequest.length > kMaxSignatureSize)
        throw HostError(win::ERROR_INVALID_DATA,
                        say(u"The signature handler asks to reserve an implausible signature size.",
                            u"Обработчик подписи запросил недопустимый размер подписи."));

    // The page gets the widget; the form gets the field.
    std::map<QPDFObjGen, QPDFObjectHandle> changed;
    // Keyed by object identity, so an object noted twice is written once.
    auto note = [&](QPDFObjectHandle o) { changed[o.getObjGen()] = o; };
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (emptyField) {
        note(emptyField->field);
        note(widget);
    } else if (annots.isArray()) {
        annots.appendItem(widget);
        // An indirect /Annots is rewritten itself; a direct one is part of the page, so the page
        // is rewritten.
        note(annots.isIndirect() ? annots : page);
    } else {
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({widget}));
        note(page);
    }
    QPDFObjectHandle root = qpdf.getRoot();
    QPDFObjectHandle acroForm = root.getKey("/AcroForm");
    if (!acroForm.isDictionary()) {
        acroForm = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        root.replaceKey("/AcroForm", acroForm);
        note(root);
    }
    // Always noted, since /SigFlags is set on it below. A direct form lives in the root.
    note(acroForm.isIndirect() ? acroForm : root);
    QPDFObjectHandle fields = acroForm.getKey("/Fields");
    if (emptyField) {
        // Listed already.
    } else if (fields.isArray()) {
        fields.appendItem(widget);
        // A direct /Fields is written as part of the form noted above.
        if (fields.isIndirect()) note(fields);
    } else {
        acroForm.replaceKey("/Fields", QPDFObjectHandle::newArray({widget}));
    }
    // 3 sets both SignaturesExist and AppendOnly of the PDF signature flags.
    acroForm.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));

    // The handler's name is escaped as a PDF name for /Filter, and /M holds the local time with
    // its zone.
    std::string entries = " /Type /Sig /Filter " + QPDFObjectHandle::newName("/" + handlerName).unparse() +
                          " /SubFilter /adbe.pkcs7.detached /M " + pdfText(pdfDateNow()).unparse();
    auto text = [&](const char* key, const std::u16string& value) {
        // Empty values are left out of the dictionary.
        if (!value.empty())
            entries += std::string(" ") + key + ' ' + pdfText(Zarvena::text::utf16ToUtf8(value)).unparse();
    };
    text("/Reason", request.reason);
    text("/Location", request.location);
    text("/ContactInfo", request.contact);
    if (request.certifyPermission != 0) {
        // The certification's /P is the permission asked for (1, 2 or 3), and /Perms /DocMDP
        // points at this signature.
        entries +=
            " /Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << /Type /TransformParams /P " +
            std::to_string(request.certifyPermission) + " /V /1.2 >> >>]";
        QPDFObjectHandle perms = root.getKey("/Perms");
        if (!perms.isDictionary()) {
            perms = QPDFObjectHandle::newDictionary();
            root.replaceKey("/Perms", perms);
        }
        perms.replaceKey("/DocMDP", signature);
        note(perms.isIndirect() ? perms : root);
    }

    // Starts as the changed objects and grows with every new object reachable from them.
    std::map<QPDFObjGen, QPDFObjectHandle> written = changed;
    try {
        // For changed objects from earlier revisions collectNew returns at once. Only new ones,
        // such as a freshly made /AcroForm, are walked.
        for (const auto& [og, object] : changed) collectNew(object, firstNew, signature.getObjGen(), written, 0);
        // The widget is walked on its own because an old /Annots or page noted above is not
        // descended into. This walk collects the widget's new appearance objects.
        collectNew(widget, firstNew, signature.getObjGen(), written, 0);
    } catch (const AppearanceTooDeep&) {
        throw HostError(win::ERROR_INVALID_DATA, say(u"The signature's appearance objects nest too deeply.",
                                                     u"Объекты внешнего вида подписи вложены слишком глубоко."));
    }

    IncrementalUpdate update(document);
    for (const auto& [og, object] : written) update.add(object);
    // The signature dictionary gets the entries above and a /Contents gap reserved for
    // sizeRequest.length bytes.
    update.addSignature(signature.getObjGen(), entries, sizeRequest.length);
    const IncrementalUpdate::Bytes bytes = update.build();

    const bool flushNow = host_.options().flushEachSave;
    // A signed copy path wins, then the host's option to append in place, otherwise a temporary
    // copy.
    const SignedFileWriter::Placement placement =
        !request.signedCopy.empty()   ? SignedFileWriter::Placement::SeparateFile
        : host_.options().signInPlace ? SignedFileWriter::Placement::AppendInPlace
                                      : SignedFileWriter::Placement::TemporaryCopy;
    try {
        SignedFileWriter::write(
            document, bytes,
            [&](ZvDataSource_& data) {
                ZvSigValueRequest valueRequest{};
                valueRequest.size = sizeof valueRequest;
                valueRequest.compute = 1;
                valueRequest.data = &data;
                // Progress is watched only while the handler reads and is unhooked right after,
                // whatever it answered.
                data.watch(&progress);
                progress.start(data.total());
                const std::int32_t answer = h->GetSigValue(engine, &valueRequest);
                HostMemory value(valueRequest.value);
                data.watch(nullptr);
                // Cancellation is tested first, so a read stopped by the user is never reported as
                // a read fault.
                if (data.cancelled() || progress.cancelRequested()) throw Cancelled{};
                if (data.failed())
                    throw SigningFault{
                        HostError(win::ERROR_READ_FAULT, say(u"The bytes to be signed could not be read.",
                                                             u"Не удалось прочитать подписываемые данные."))};
                // handlerMessage yields a Refusal. It is thrown out of the writer and comes back
                // below as a failed outcome, not as an exception.
                if (answer != 1 || value == nullptr || valueRequest.length == 0)
                    throw handlerMessage(say(u"The signature handler could not compute the signature.",
                                             u"Обработчик подписи не смог вычислить подпись."));
                // The handler must read everything: a value computed over fewer bytes would not
                // match the /ByteRange.
                if (data.delivered() != data.total())
                    throw SigningFault{HostError(win::ERROR_INVALID_DATA,
                                                 say(u"The signature handler did not read every byte to be signed.",
                                                     u"Обработчик подписи прочитал не все подписываемые данные."))};
                const auto* p = static_cast<const std::uint8_t*>(value.get());
                // The value is copied out before HostMemory releases the handler's buffer.
                return std::vector<std::uint8_t>(p, p + valueRequest.length);
            },
            flushNow ? SignedFileWriter::Flush::Now : SignedFileWriter::Flush::Later, placement, request.signedCopy);
    } catch (const Refusal& refusal) {
        return {false, refusal.message, refusal.code};
    } catch (const Cancelled&) {
        FieldOutcome cancelled;
        cancelled.cancelled = true;
        return cancelled;
    } catch (const SigningFault& fault) {
        // The host's own fault is rethrown as it is, without the "could not be saved" prefix
        // below.
        throw fault.error;
    } catch (const HostError& e) {
        // The file system's or the writer's words, after the host's own.
        throw HostError(
            e.code(), say(u"The signed document could not be saved: ", u"Не удалось сохранить подписанный документ: ") +
                          Zarvena::text::utf8ToUtf16(e.what()));
    }
    if (!flushNow)
        host_.noteUnflushedSave((request.signedCopy.empty() ? document.path() : request.signedCopy).parent_path());
    // Success carries no message and no code.
    return {true, {}};
}

}  // namespace zv::host
