/*
 * Builds the user-facing verification sentences in English or Russian, and each text passes both
 * language forms to hostText. faultText and requirementText start with subject, which is the field
 * name in that language's quotes, and then add one reason. changeText and permittedText word a
 * modification report and a DocMDP level for the fault texts and for modificationLine. The None
 * cases return an empty string.
 */
#include "host/validation/VerificationTexts.h"

#include "host/validation/SignatureValidator.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

// Field names and the report's change words are held as UTF-8 and widened for the messages.
std::u16string wide(const std::string& s) { return Zarvena::text::utf8ToUtf16(s); }

// "Signature "name"" / "Подпись «name»".
std::u16string subject(HostLanguage language, const ValidationOutcome& o) {
    const std::u16string name = wide(o.fieldName);
    return language == HostLanguage::Russian ? u"Подпись «" + name + u"»" : u"Signature \"" + name + u"\"";
}

// Other, and any value outside the listed ones, reaches the general text after the switch.
std::u16string kindText(HostLanguage language, ModificationClass kind) {
    switch (kind) {
        case ModificationClass::None:
            return hostText(language, u"no change", u"изменений нет");
        case ModificationClass::Revalidation:
            return hostText(language, u"validation data added", u"добавлены данные для проверки подписей");
        case ModificationClass::Signatures:
            return hostText(language, u"signatures added", u"добавлены подписи");
        case ModificationClass::FormFilling:
            return hostText(language, u"form field values changed", u"изменены значения полей формы");
        case ModificationClass::Annotations:
            return hostText(language, u"annotations added or changed", u"добавлены или изменены примечания");
        case ModificationClass::Other:
            break;
    }
    return hostText(language, u"the document's content or structure changed",
                    u"изменены содержимое или структура документа");
}

// Levels 1 and 2 have their own texts; every other level, 3 as well as 0 or a negative value, gets
// the broadest text.
std::u16string permittedText(HostLanguage language, std::int32_t level) {
    switch (level) {
        case 1:
            return hostText(language, u"no changes", u"никаких изменений");
        case 2:
            return hostText(language, u"form filling and signing", u"заполнение форм и подписание");
        default:
            return hostText(language, u"form filling, signing and annotations",
                            u"заполнение форм, подписание и примечания");
    }
}

// The report's own words are English (for logs); a Russian text names the
// class of the change and keeps those words beside it, so a log still shows
// what exactly changed.
std::u16string changeText(HostLanguage language, const ModificationReport& report) {
    // With no change words the class text stands alone; otherwise English shows only the report's
    // words, such as "page added", while Russian prints the class text followed by "(page added)".
    if (report.change.empty()) return kindText(language, report.kind);
    if (language == HostLanguage::English) return wide(report.change);
    return kindText(language, report.kind) + u" (" + wide(report.change) + u")";
}

}  // namespace

// Gives the status line outside faultText and reuses changeText, so the same language rules hold
// for the change words.
std::u16string modificationLine(HostLanguage language, const ModificationReport& report) {
    return hostText(language, u"The document was changed after signing in a way the signature does not permit: ",
                    u"После подписания документ изменён недопустимым для подписи образом: ") +
           changeText(language, report) + u".";
}

// Each fault case returns its sentence directly; NotValidated breaks out of the switch to the
// fallback texts after it.
std::u16string faultText(HostLanguage language, const ValidationOutcome& o, const SignatureVerdict& v) {
    const std::u16string who = subject(language, o);
    switch (v.fault) {
        case SignatureFault::None:
            return {};
        case SignatureFault::Damaged:
            // Only the English form quotes o.problem; the Russian form is one fixed sentence about
            // the value or the byte range.
            if (language == HostLanguage::English) return who + u" is damaged: " + wide(o.problem) + u".";
            return who + u" повреждена: её значение или диапазон подписанных байтов не соответствуют файлу.";
        case SignatureFault::Altered:
            return who + hostText(language, u" is invalid: the signed bytes were altered.",
                                  u" недействительна: подписанные данные изменены.");
        case SignatureFault::ChangedAfterSigning:
            return who +
                   hostText(
                       language,
                       u" is invalid: the document was changed after signing in a way the signature does not permit (",
                       u" недействительна: после подписания документ изменён недопустимым для подписи образом (") +
                   changeText(language, o.modification) + u").";
        // Puts the permitted level from permittedText beside the found change, for example
        // permitted "no changes" for level 1 against found "form field values changed".
        case SignatureFault::AgainstCertification:
            return who +
                   hostText(language, u" is invalid: the document was changed against its certification (permitted: ",
                            u" недействительна: документ изменён вопреки его заверению (разрешено: ") +
                   permittedText(language, o.modification.docMdpLevel) +
                   hostText(language, u"; found: ", u"; обнаружено: ") + changeText(language, o.modification) + u").";
        case SignatureFault::Revoked:
            return who + hostText(language, u" is invalid: the signer's certificate is revoked.",
                                  u" недействительна: сертификат подписанта отозван.");
        case SignatureFault::Expired:
            return who + hostText(language, u" is invalid: the signer's certificate is expired or not yet valid.",
                                  u" недействительна: срок действия сертификата подписанта истёк или ещё не наступил.");
        case SignatureFault::Untrusted:
            return who + hostText(language,
                                  u" is not trusted: the signer's certificate does not chain to a trusted root.",
                                  u" не является доверенной: цепочка сертификата подписанта не ведёт к доверенному "
                                  u"корневому сертификату.");
        case SignatureFault::RevocationUnknown:
            return who +
                   hostText(language,
                            u" could not be confirmed: the revocation status of the signer's certificate is unknown.",
                            u" не подтверждена: статус отзыва сертификата подписанта неизвестен.");
        case SignatureFault::NotValidated:
            break;
    }
    // English looks for a reason in this order: o.problem, then the error message converted to
    // UTF-8, then a fixed text, so the sentence always names a cause.
    if (language == HostLanguage::English) {
        std::string why = o.problem;
        if (why.empty() && !o.errorMessage.empty()) why = Zarvena::text::utf16ToUtf8(o.errorMessage);
        if (why.empty()) why = "its handler gave no verdict";
        return who + u" could not be validated: " + wide(why) + u".";
    }
    // Russian leaves out o.problem and appends the error message, already UTF-16, after a space
    // only when it is non-empty.
    return who + u" не удалось проверить." + (o.errorMessage.empty() ? std::u16string() : u" " + o.errorMessage);
}

// Each miss is a sentence about a signature that is valid in itself; an out-of-range value falls
// to the empty string after the switch, just as None does.
std::u16string requirementText(HostLanguage language, const ValidationOutcome& o, RequirementMiss miss) {
    const std::u16string who = subject(language, o);
    switch (miss) {
        case RequirementMiss::None:
            return {};
        case RequirementMiss::NotXLongType1:
            return who + hostText(language, u" is not of the required form CAdES-X Long Type 1.",
                                  u" не соответствует требуемому формату CAdES-X Long Type 1.");
        case RequirementMiss::NotTimeStamped:
            return who + hostText(language,
                                  u" is not of the required form CAdES-T: it carries no signature time stamp.",
                                  u" не соответствует требуемому формату CAdES-T: в ней нет штампа времени.");
        case RequirementMiss::NotCertifying:
            return who + hostText(language, u" is not a certifying signature.", u" не является заверяющей подписью.");
        case RequirementMiss::OtherSigner:
            return who +
                   hostText(language, u" is not made by the required signer.", u" выполнена не требуемым подписантом.");
    }
    return {};
}

// Texts for the cases where no signature can be named: no document is open, or the document holds
// no signature.
std::u16string noDocumentText(HostLanguage language) {
    return hostText(language, u"No document is open.", u"Документ не открыт.");
}

std::u16string noSignatureText(HostLanguage language) {
    return hostText(language, u"The document holds no signature.", u"Документ не содержит подписей.");
}

}  // namespace zv::host
