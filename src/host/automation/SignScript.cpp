/*
 * Carries out ZVSign: it reads eleven typed arguments, checks the document, handler, certificate
 * and permission mode, then builds a FieldRequest and the handler's parameter dictionary and has
 * FieldSigner sign. Refusals are returned as message values with a Windows error code, not thrown;
 * only wrong argument counts or types from ScriptArguments escape as exceptions. An optional
 * appearance description sets the page and rectangle, and for type 8 a stamp template replaces its
 * layout. After a successful signature the automation document is told to reload the saved file.
 */
#include "host/automation/SignScript.h"

#include <qpdf/QPDFExc.hh>

#include <cctype>
#include <cmath>
#include <ctime>

#include "contracts/CadesForm.h"
#include "host/Host.h"
#include "host/HostError.h"
#include "host/HostLanguage.h"
#include "host/appearance/AppearanceDescription.h"
#include "host/automation/AutomationDocument.h"
#include "host/automation/ScriptArguments.h"
#include "host/automation/TemplateAppearance.h"
#include "host/document/FieldSigner.h"
#include "host/document/PdfDocument.h"
#include "zvlib/Hex.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

namespace win = Zarvena::win;

// Strips only space, tab, carriage return and line feed; it is applied to the time-stamp server
// argument, so a blank one counts as no server.
std::u16string trim(const std::u16string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t' || s[b] == u'\r' || s[b] == u'\n')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r' || s[e - 1] == u'\n')) --e;
    return s.substr(b, e - b);
}

std::u16string decimal(std::int64_t n) { return Zarvena::text::utf8ToUtf16(std::to_string(n)); }

// Type 8 names its appearance by "appearanceFilter": the host's stamp
// templates. The template's layout replaces the description's for the
// handler, and its frame goes onto the widget.
void applyTemplate(AppearanceDescription& d, PdfDocument& document, const std::u16string& certificate,
                   FieldRequest& request) {
    // Any appearanceType other than 8, including a missing one, leaves the description untouched.
    const std::optional<std::int32_t> type = d.customAppearance->getInt("appearanceType");
    if (!type || *type != 8) return;
    if (!d.appearanceFilter || d.appearanceFilter->empty()) throw TemplateError("no template is named");
    // The certificate argument is the DER certificate written as hex text.
    const auto der = zv::fromHex(Zarvena::text::utf16ToUtf8(certificate));
    if (!der) throw TemplateError("the signer's certificate cannot be read");
    const SignerFacts facts = signerFacts(*der, std::time(nullptr), request.reason, request.location);
    int rotation = 0;
    QPDFObjectHandle page = document.page(d.pageIndex);
    // A missing or non-integer /Rotate counts as 0; the rotation goes to the template so it can
    // lay out the stamp for the turned page.
    if (page.isDictionary() && page.getKey("/Rotate").isInteger()) rotation = page.getKey("/Rotate").getIntValueAsInt();
    // Width and height are absolute differences, so the corner order does not matter: coords {100,
    // 200, 300, 150} give a width of 200 and a height of 50.
    TemplatedAppearance t = templatedAppearance(*d.appearanceFilter, facts, std::fabs(d.coords[2] - d.coords[0]),
                                                std::fabs(d.coords[1] - d.coords[3]), rotation);
    d.customAppearance = std::move(t.custom);
    WidgetFrame frame;
    if (t.frame.background) frame.background = {{t.frame.background->r, t.frame.background->g, t.frame.background->b}};
    if (t.frame.border) frame.border = {{t.frame.border->r, t.frame.border->g, t.frame.border->b}};
    frame.width = t.frame.width;
    // The frame goes onto the request only when it has a colour; a width alone does not set it.
    if (frame.background || frame.border) request.frame = frame;
}

}  // namespace

ScriptValue SignScript::run(const std::vector<ScriptArgument>& arguments) {
    const HostLanguage language = document_.host().options().language;
    auto say = [language](const char16_t* english, const char16_t* russian) {
        return hostText(language, english, russian);
    };
    auto refuse = [](std::u16string text, std::uint32_t code) { return ScriptValue::message(std::move(text), code); };

    const ScriptArguments args(arguments, 11, "ZVSign", language);
    const std::u16string certificate = args.text(0);
    const std::u16string pin = args.text(1);
    const std::optional<std::int64_t> mode = args.integer(2);
    FieldRequest request;
    request.reason = args.text(3);
    request.location = args.text(4);
    request.contact = args.text(5);
    const std::u16string tsp = trim(args.text(6));
    (void)args.flag(7);
    (void)args.flag(8);
    const std::optional<std::u16string> description = args.nullableText(9);
    const std::optional<std::int64_t> cadesType = args.integer(10);

    // This call may reopen the file after an earlier save, and it answers null when that reopen
    // fails.
    PdfDocument* document = document_.document();
    if (document == nullptr) {
        // After a save the document is read again; lastError says why that failed.
        std::u16string text = say(u"No document is open.", u"Документ не открыт.");
        if (!document_.lastError().empty()) text += u" " + Zarvena::text::utf8ToUtf16(document_.lastError());
        return refuse(std::move(text), win::ERROR_INVALID_HANDLE);
    }
    ZvHandlerRecord* handler = document_.host().handler();
    if (handler == nullptr)
        return refuse(say(u"No signature handler is loaded.", u"Обработчик подписи не загружен."),
                      win::ERROR_NOT_SUPPORTED);
    if (certificate.empty())
        return refuse(say(u"No signer's certificate was given.", u"Не указан сертификат подписанта."),
                      win::ERROR_INVALID_PARAMETER);
    if (!mode)
        return refuse(say(u"The permission mode is not set.", u"Не указан режим разрешений."),
                      win::ERROR_INVALID_PARAMETER);
    // Mode 0 adds no restriction, 1 locks the field, and 2 to 4 certify with permission 1 to 3
    // (for example, mode 3 gives permission 2); every other value is refused.
    if (*mode == 1) {
        request.lock = true;
    } else if (*mode >= 2 && *mode <= 4) {
        request.certifyPermission = static_cast<int>(*mode - 1);
    } else if (*mode != 0) {
        return refuse(say(u"Unknown permission mode ", u"Неизвестный режим разрешений ") + decimal(*mode) + u".",
                      win::ERROR_INVALID_PARAMETER);
    }

    ZvDict_& parameters = *request.parameters;
    if (description) {
        try {
            AppearanceDescription d = AppearanceDescription::parse(Zarvena::text::utf16ToUtf8(*description));
            request.pageIndex = d.pageIndex;
            request.rect = d.coords;
            // applyTemplate replaces customAppearance, so it is tested again before being passed
            // to the handler.
            if (d.customAppearance) applyTemplate(d, *document, certificate, request);
            if (d.customAppearance) parameters.set("oCustomAppearance", ZvDict_::Value(std::move(d.customAppearance)));
        } catch (const TemplateError& e) {
            return refuse(say(u"The signature's appearance template cannot be used: ",
                              u"Шаблон внешнего вида подписи не может быть использован: ") +
                              Zarvena::text::utf8ToUtf16(e.what()),
                          win::ERROR_FILE_NOT_FOUND);
        } catch (const HostError& e) {
            // The parser's own words name what is wrong; the sentence before them names the description.
            std::string detail = e.what();
            const std::string prefix = "appearance description: ";
            // rfind starting at position 0 succeeds only when the text begins with the prefix, so
            // the repeated wording is cut only from the front.
            if (detail.rfind(prefix, 0) == 0) detail.erase(0, prefix.size());
            return refuse(say(u"The appearance description is wrong: ", u"Ошибка в описании внешнего вида подписи: ") +
                              Zarvena::text::utf8ToUtf16(detail),
                          e.code());
        }
    }
    parameters.putDict("oEndUserSignCert").putText("binary", certificate);
    // An empty cadesType argument falls back to the BES form.
    parameters.putNumber("cadesType", cadesType ? static_cast<double>(*cadesType) : double{CadesFormBes});
    if (!tsp.empty()) parameters.putText("timeStamp", tsp);
    parameters.putText("password", pin);
    parameters.putText("reason", request.reason);
    parameters.putText("location", request.location);
    parameters.putText("contactInfo", request.contact);

    // With a sign-into path set, the signed bytes go to the caller's file while the open document
    // is only read.
    request.signedCopy = document_.signedCopy();
    try {
        const FieldOutcome outcome = FieldSigner(document_.host(), handler).sign(*document, request);
        if (!outcome.signedOk) return refuse(outcome.message, outcome.errorCode);
        // Once the signature is saved, the parsed document is out of date; reload drops it so the
        // next use reads the file, or the copy, again.
        document_.reload();
        return ScriptValue::of(true);
    } catch (const HostError& e) {
        return refuse(Zarvena::text::utf8ToUtf16(e.what()), e.code());
    } catch (const QPDFExc& e) {
        // An object qpdf could not read only when the signing reached it.
        return refuse(say(u"The document is damaged: ", u"Документ поврежден: ") + Zarvena::text::utf8ToUtf16(e.what()),
                      win::ERROR_INVALID_DATA);
    }
}

}  // namespace zv::host
