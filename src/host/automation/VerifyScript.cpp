/*
 * Runs the ZVVerify script call: it reads five arguments, validates every signature of the
 * document through SignatureValidator, judges each one and settles on a single answer. Each
 * outcome becomes a ReportedSignature whose verdict, requirement check and reason feed both the
 * per-signature JSON report left on the document and the returned true or message. The report is
 * reset to an empty array before the document is looked at, so an early return never leaves an
 * older report in place. addSentence joins the reasons into one message.
 */
#include "host/automation/VerifyScript.h"

#include <cctype>

#include "contracts/CadesForm.h"
#include "host/Host.h"
#include "host/automation/AutomationDocument.h"
#include "host/automation/ScriptArguments.h"
#include "host/document/PdfDocument.h"
#include "host/validation/SignatureValidator.h"
#include "host/validation/SignatureVerdict.h"
#include "host/validation/VerificationReport.h"
#include "host/validation/VerificationTexts.h"
#include "zvlib/Hex.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

struct Requirements {
    bool xLongType1 = false;
    bool certifying = false;
    bool timeStamped = false;

    // A CAdES-X Long Type 1 signature carries a signature time stamp, so it
    // meets the CAdES-T requirement too.
    RequirementMiss missed(const ValidationOutcome& o) const {
        // The checks run in a fixed order and only the first miss is returned: X Long Type 1, then
        // the time stamp, then certification.
        if (xLongType1 && o.cadesType != CadesFormXLongType1) return RequirementMiss::NotXLongType1;
        if (timeStamped && o.cadesType != CadesFormT && o.cadesType != CadesFormXLongType1)
            return RequirementMiss::NotTimeStamped;
        if (certifying && !o.certifying) return RequirementMiss::NotCertifying;
        return RequirementMiss::None;
    }
};

// Empty sentences add nothing, and sentences are separated by a single space.
void addSentence(std::u16string& message, const std::u16string& sentence) {
    if (sentence.empty()) return;
    if (!message.empty()) message += u" ";
    message += sentence;
}

}  // namespace

ScriptValue VerifyScript::run(const std::vector<ScriptArgument>& arguments) {
    Host& host = document_.host();
    const HostLanguage language = host.options().language;
    // Five arguments are expected; argument 3 is read but its value is ignored.
    const ScriptArguments args(arguments, 5, "ZVVerify", language);
    Requirements required;
    required.xLongType1 = args.flag(0);
    required.certifying = args.flag(1);
    std::string certificate = Zarvena::text::utf16ToUtf8(args.text(2));
    (void)args.flag(3);
    required.timeStamped = args.flag(4);
    // The required certificate is upper-cased before it is compared with zv::toHex of each
    // signer's certificate.
    for (char& c : certificate) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    document_.setVerificationReport("[]");
    PdfDocument* document = document_.document();
    if (document == nullptr) return ScriptValue::message(noDocumentText(language));

    // Every signature counts, whichever handler made it. Without a required
    // signer each must pass; with one, a signature of that signer must pass
    // and no signature may be broken (another signer's merely untrusted
    // signature does not fail the document).
    const std::vector<ValidationOutcome> outcomes = SignatureValidator(host).validateAll(*document);
    std::vector<ReportedSignature> reported;
    std::u16string why;
    bool allPassed = true;
    bool signerPassed = false;
    bool signerFound = false;
    bool anyBroken = false;
    std::u16string signerWhy;
    for (const ValidationOutcome& o : outcomes) {
        ReportedSignature s;
        s.outcome = &o;
        s.verdict = judgeSignature(o);
        // A signature counts as the required signer's only when a certificate was given and the
        // two hex strings match in full.
        const bool bySigner = !certificate.empty() && zv::toHex(o.signerCertificate) == certificate;
        const bool requirementsApply = certificate.empty() || bySigner;
        // Requirements are checked only on valid signatures they apply to. That means every
        // signature when no signer is required, else only the signer's. Another signer's valid
        // signature then passes without them.
        const RequirementMiss miss =
            s.verdict.valid() && requirementsApply ? required.missed(o) : RequirementMiss::None;
        s.passed = s.verdict.valid() && miss == RequirementMiss::None;
        // A valid signature's reason names any missed requirement; an invalid one's reason names
        // its fault.
        s.reason = s.verdict.valid() ? requirementText(language, o, miss) : faultText(language, o, s.verdict);
        allPassed = allPassed && s.passed;
        anyBroken = anyBroken || s.verdict.broken();
        if (bySigner) {
            signerFound = true;
            signerPassed = signerPassed || s.passed;
            if (!s.verdict.broken()) addSentence(signerWhy, s.reason);
        }
        // With a required signer, only broken signatures go straight into why, since they alone
        // fail the document whoever signed it.
        if (certificate.empty() || s.verdict.broken()) addSentence(why, s.reason);
        reported.push_back(std::move(s));
    }
    // The report is stored before any answer is chosen, so every path below leaves it, including
    // the one with no signatures (then an empty array).
    document_.setVerificationReport(verificationReportJson(reported));

    // With no outcomes allPassed is still true, so the case is caught here first.
    if (outcomes.empty()) return ScriptValue::message(noSignatureText(language));
    if (certificate.empty()) return allPassed ? ScriptValue::of(true) : ScriptValue::message(why);
    // For example, a passing signature of the signer next to another signer's intact but untrusted
    // one gives true.
    if (signerPassed && !anyBroken) return ScriptValue::of(true);
    // When the signer was found but none of its signatures passed, their non-broken reasons follow
    // the broken ones. When the signer passed but something is broken, only the broken reasons
    // remain. When the signer was not found, every intact signature is named as another signer's.
    if (signerFound) {
        if (!signerPassed) addSentence(why, signerWhy);
    } else {
        for (const ReportedSignature& s : reported)
            if (!s.verdict.broken())
                addSentence(why, requirementText(language, *s.outcome, RequirementMiss::OtherSigner));
    }
    return ScriptValue::message(why);
}

}  // namespace zv::host
