/*
 * Implements the ZVSign script function. It reads eleven positional arguments and checks that a
 * document, a handler, a certificate and a known permission mode are present. It then fills a
 * FieldRequest and its parameters dictionary and signs through FieldSigner. Checks and failures
 * come back as text results rather than exceptions; success reloads the automation document and
 * answers true.
 */
#include "host/SignScript.h"

#include <cctype>

#include "host/AppearanceDescription.h"
#include "host/AutomationDocument.h"
#include "host/FieldSigner.h"
#include "host/Host.h"
#include "host/HostError.h"
#include "host/PdfDocument.h"
#include "host/ScriptArguments.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

// Strips spaces, tabs and line breaks from both ends; used on the timestamp address so a blank one
// counts as none.
std::u16string trim(const std::u16string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t' || s[b] == u'\r' || s[b] == u'\n')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r' || s[e - 1] == u'\n')) --e;
    return s.substr(b, e - b);
}

ScriptValue message(const std::string& utf8) { return ScriptValue::message(Zarvena::text::utf8ToUtf16(utf8)); }

}  // namespace

ScriptValue SignScript::run(const std::vector<ScriptArgument>& arguments) {
    const ScriptArguments args(arguments, 11, "ZVSign");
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

    PdfDocument* document = document_.document();
    if (document == nullptr) return message("No document is open.");
    ZvHandlerRecord* handler = document_.host().handler();
    if (handler == nullptr) return message("No signature handler is loaded.");
    if (certificate.empty()) return message("No signer's certificate was given.");
    if (!mode) return message("The permission mode is not set.");
    // Mode 1 locks the field, and 2 to 4 certify with the mode minus one, so 3 gives
    // certifyPermission 2. Mode 0 sets neither, and anything else is refused.
    if (*mode == 1) {
        request.lock = true;
    } else if (*mode >= 2 && *mode <= 4) {
        request.certifyPermission = static_cast<int>(*mode - 1);
    } else if (*mode != 0) {
        return message("Unknown permission mode " + std::to_string(*mode) + ".");
    }

    try {
        ZvDict_& parameters = *request.parameters;
        if (description) {
            // A description sets the page, rectangle and any custom appearance; without one the
            // request keeps its defaults.
            AppearanceDescription d = AppearanceDescription::parse(Zarvena::text::utf16ToUtf8(*description));
            request.pageIndex = d.pageIndex;
            request.rect = d.coords;
            if (d.customAppearance) parameters.set("oCustomAppearance", ZvDict_::Value(std::move(d.customAppearance)));
        }
        parameters.putDict("oEndUserSignCert").putText("binary", certificate);
        // CAdES type 1 is used when the caller passed none.
        parameters.putNumber("cadesType", cadesType ? static_cast<double>(*cadesType) : 1.0);
        if (!tsp.empty()) parameters.putText("timeStamp", tsp);
        parameters.putText("password", pin);
        parameters.putText("reason", request.reason);
        parameters.putText("location", request.location);
        parameters.putText("contactInfo", request.contact);

        const FieldOutcome outcome = FieldSigner(document_.host(), handler).sign(*document, request);
        if (!outcome.signedOk) return ScriptValue::message(outcome.message, outcome.errorCode);
        // Reloaded only after a successful sign, so later calls on the automation document see the
        // signed file.
        document_.reload();
        return ScriptValue::of(true);
    } catch (const HostError& e) {
        return ScriptValue::message(Zarvena::text::utf8ToUtf16(e.what()), e.code());
    }
}

}  // namespace zv::host
