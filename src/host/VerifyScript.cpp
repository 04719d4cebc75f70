/*
 * Implements ZVVerify. It validates every signature in the open document and keeps only those
 * whose filter equals the loaded handler's name. It returns true for the first of those that
 * passes all requested checks. Otherwise it answers with a message naming the first matching
 * signature that failed and the reason, or saying that no signature was made with the handler.
 */
#include "host/VerifyScript.h"

#include <cctype>

#include "host/AutomationDocument.h"
#include "host/Host.h"
#include "host/PdfDocument.h"
#include "host/ScriptArguments.h"
#include "host/SignatureValidator.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

// Two digits per byte, high nibble first: {0x0A, 0xFF} gives "0AFF", the form that the uppercased
// certificate argument is compared against.
std::string upperHex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

}  // namespace

ScriptValue VerifyScript::run(const std::vector<ScriptArgument>& arguments) {
    const ScriptArguments args(arguments, 5, "ZVVerify");
    const bool requireXLong = args.flag(0);
    const bool requireCertified = args.flag(1);
    std::string certificate = Zarvena::text::utf16ToUtf8(args.text(2));
    (void)args.flag(3);
    const bool requireT = args.flag(4);
    // Uppercasing makes the certificate comparison case-insensitive, since upperHex produces only
    // uppercase digits.
    for (char& c : certificate) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    PdfDocument* document = document_.document();
    if (document == nullptr) return ScriptValue::message(u"No document is open.");
    Host& host = document_.host();
    ZvHandlerRecord* handler = host.handler();
    if (handler == nullptr) return ScriptValue::message(u"No signature handler is loaded.");
    const std::string name = host.handlerName(handler);

    std::string why = "The document holds no signature made with " + name + ".";
    bool found = false;
    for (const ValidationOutcome& o : SignatureValidator(host).validateAll(*document)) {
        if (o.filter != name) continue;
        std::string problem;
        // Checks run in this order and only the first failing one is reported; a cadesType of 93
        // meets both the X Long and the time stamp requirement, while 5 meets only the latter.
        if (!o.handled)
            problem = o.problem.empty() ? "could not be validated" : o.problem;
        else if (!o.valid())
            problem = "is not valid";
        else if (requireXLong && o.cadesType != 93)
            problem = "is not a CAdES-X Long Type 1 signature";
        else if (requireT && o.cadesType != 5 && o.cadesType != 93)
            problem = "carries no signature time stamp (CAdES-T)";
        else if (requireCertified && !o.certifying)
            problem = "is not a certifying signature";
        else if (!certificate.empty() && upperHex(o.signerCertificate) != certificate)
            problem = "was made with another certificate";
        if (problem.empty()) return ScriptValue::of(true);
        // Only the first failing signature sets the message, so later failures never overwrite it.
        if (!found) {
            why = "Signature " + o.fieldName + " " + problem;
            if (!o.errorMessage.empty()) why += ": " + Zarvena::text::utf16ToUtf8(o.errorMessage);
            why += ".";
            found = true;
        }
    }
    return ScriptValue::message(Zarvena::text::utf8ToUtf16(why));
}

}  // namespace zv::host
