// The host's verdict on one signature from the handler's result keys and its
// own findings, and the sentence it gives in each language. The outcomes are
// made by hand: the real handler's answers are covered end to end.

#include <gtest/gtest.h>

#include "host/validation/SignatureValidator.h"
#include "host/validation/SignatureVerdict.h"
#include "host/validation/VerificationTexts.h"
#include "zvlib/TextCodec.h"

namespace {

using zv::host::HostLanguage;
using zv::host::ModificationClass;
using zv::host::SignatureFault;

// The four integers the test body writes into the handler's result, in order, under the keys
// digest, id, idFull and trustFlags.
struct Answer {
    std::int32_t digest, validity, identity, trust;
};
// The answer shared by the rows valid, valid_with_permitted_change, content_changed and
// annotation_on_p2, so any fault those rows expect comes from the modification fields alone.
constexpr Answer kValid{7, 4, 14, 0xFFFF};

// One row of the table: what the host sees (the handler's answer, whether it handled and whether
// the signature is damaged, the kind of change, the DocMDP level and whether the change was
// allowed) and what it must conclude (the SignatureFault, the chain and revocation words, broken)
// with a phrase each language's sentence must contain.
struct VerdictCase {
    const char* name;
    Answer answer;
    // The defaults describe a handled, undamaged, unchanged signature; every row of kCases still
    // spells each field out in this order.
    bool handled = true;
    bool damaged = false;
    ModificationClass change = ModificationClass::None;
    std::int32_t docMdp = 0;
    bool allowed = true;
    SignatureFault fault;
    const char* chain;
    const char* revocation;
    bool broken;
    const char* english;  // a phrase of the sentence
    // Russian counterpart of english; both are empty in rows whose fault is None, because there
    // the sentence itself must be empty.
    const char* russian;
};

// clang-format off
const VerdictCase kCases[] = {
    {"valid", kValid, true, false, ModificationClass::None, 0, true, SignatureFault::None, "trusted", "good", false, "", ""},
    {"valid_with_permitted_change", kValid, true, false, ModificationClass::Signatures, 0, true, SignatureFault::None,
     "trusted", "good", false, "", ""},
    {"damaged", {0, 1, 0, 0}, false, true, ModificationClass::None, 0, true, SignatureFault::Damaged, "error", "unknown",
     true, "is damaged", "повреждена"},
    {"digest_6", {6, 1, 2, 0}, true, false, ModificationClass::None, 0, true, SignatureFault::Altered, "error", "unknown",
     true, "signed bytes were altered", "подписанные данные изменены"},
    {"plain_value_fails", {7, 2, 14, 0}, true, false, ModificationClass::None, 0, true, SignatureFault::Altered, "error",
     "unknown", true, "altered", "изменены"},
    {"content_changed", kValid, true, false, ModificationClass::Other, 0, false, SignatureFault::ChangedAfterSigning,
     "trusted", "good", true, "changed after signing", "после подписания документ изменён"},
    {"annotation_on_p2", kValid, true, false, ModificationClass::Annotations, 2, false,
     SignatureFault::AgainstCertification, "trusted", "good", true, "against its certification (permitted: form filling and signing",
     "вопреки его заверению (разрешено: заполнение форм и подписание"},
    {"change_without_a_handler", {0, 1, 0, 0}, false, false, ModificationClass::Other, 0, false,
     SignatureFault::ChangedAfterSigning, "error", "unknown", true, "changed after signing", "изменён"},
    {"revoked", {7, 1, 10, 0}, true, false, ModificationClass::None, 0, true, SignatureFault::Revoked, "revoked", "revoked",
     false, "certificate is revoked", "сертификат подписанта отозван"},
    {"revocation_unknown", {7, 1, 11, 0}, true, false, ModificationClass::None, 0, true, SignatureFault::RevocationUnknown,
     "unknown", "unknown", false, "revocation status of the signer's certificate is unknown",
     "статус отзыва сертификата подписанта неизвестен"},
    {"expired", {7, 1, 3, 0}, true, false, ModificationClass::None, 0, true, SignatureFault::Expired, "expired", "unknown",
     false, "expired", "срок действия"},
    {"untrusted_root", {7, 1, 6, 0}, true, false, ModificationClass::None, 0, true, SignatureFault::Untrusted, "untrusted",
     "unknown", false, "not trusted", "не является доверенной"},
    {"other_chain_problem", {7, 1, 2, 0}, true, false, ModificationClass::None, 0, true, SignatureFault::Untrusted,
     "untrusted", "unknown", false, "not trusted", "не является доверенной"},
    {"trusted_without_trust_flags", {7, 3, 14, 0}, true, false, ModificationClass::None, 0, true, SignatureFault::Untrusted,
     "untrusted", "good", false, "not trusted", "не является доверенной"},
    {"verification_could_not_run", {1, 1, 1, 0}, true, false, ModificationClass::None, 0, true,
     SignatureFault::NotValidated, "error", "unknown", false, "could not be validated", "не удалось проверить"},
    {"no_handler", {0, 1, 0, 0}, false, false, ModificationClass::None, 0, true, SignatureFault::NotValidated, "error",
     "unknown", false, "could not be validated", "не удалось проверить"},
};
// clang-format on

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

// Builds a ValidationOutcome by hand from one row, lets judgeSignature decide, then checks the
// verdict and the sentence faultText makes from it in both languages.
TEST_P(Verdicts, FaultStatusesAndTexts) {
    const VerdictCase& c = GetParam();
    zv::host::ValidationOutcome o;
    // A Cyrillic field name, so the check that both sentences name the field also goes through the
    // UTF-16 to UTF-8 conversion of non-ASCII text.
    o.fieldName = "Подпись1";
    o.handled = c.handled;
    o.damaged = c.damaged;
    // Only damaged rows carry a problem text, as a damaged outcome would.
    if (c.damaged) o.problem = "/ByteRange points outside the file";
    // Unhandled rows leave the result without any of the four keys, as when no handler answered;
    // no_handler, damaged and change_without_a_handler depend on that.
    if (c.handled) {
        o.result->putInt("digest", c.answer.digest);
        o.result->putInt("id", c.answer.validity);
        o.result->putInt("idFull", c.answer.identity);
        o.result->putInt("trustFlags", c.answer.trust);
    }
    o.modification.kind = c.change;
    o.modification.docMdpLevel = c.docMdp;
    o.modification.allowed = c.allowed;
    if (!c.allowed) o.modification.change = "page content changed";
    // Derived from the change class so that the two cannot disagree.
    o.modified = c.change != ModificationClass::None;
    // The icon state comes from the validator's own rule over the same result and modification, so
    // judgeSignature sees what a real validation would have set, not an icon chosen per row.
    o.sigIconState = zv::host::SignatureValidator::iconState(*o.result, o.modified, o.modification);

    const zv::host::SignatureVerdict v = zv::host::judgeSignature(o);
    EXPECT_EQ(v.fault, c.fault);
    EXPECT_STREQ(v.chainStatus, c.chain);
    EXPECT_STREQ(v.revocationStatus, c.revocation);
    // broken and valid are checked apart: revoked, for instance, expects broken false yet is not
    // valid.
    EXPECT_EQ(v.broken(), c.broken);
    // valid() must mean exactly that no fault was found.
    EXPECT_EQ(v.valid(), c.fault == SignatureFault::None);

    // Each language is checked against its own phrase from the row.
    for (const auto& [language, phrase] :
         {std::pair{HostLanguage::English, c.english}, std::pair{HostLanguage::Russian, c.russian}}) {
        const std::string text = Zarvena::text::utf16ToUtf8(zv::host::faultText(language, o, v));
        // No fault means no sentence at all, in either language.
        if (c.fault == SignatureFault::None) {
            EXPECT_TRUE(text.empty()) << text;
            continue;
        }
        EXPECT_NE(text.find(phrase), std::string::npos) << text;
        EXPECT_NE(text.find("Подпись1"), std::string::npos) << "the field is named: " << text;
        // Every fault sentence is a whole sentence ending with a period.
        EXPECT_EQ(text.back(), '.') << text;
        // Only a certificate the handler found revoked is called revoked.
        if (c.fault != SignatureFault::Revoked) {
            // Both words are searched for in both languages' sentences, so neither language may
            // speak of revocation for any other fault.
            EXPECT_EQ(text.find("revoked"), std::string::npos) << text;
            EXPECT_EQ(text.find("отозван"), std::string::npos) << text;
        }
    }
}

// Test names come from the rows, so each row's name must be unique and made of letters, digits and
// underscores, as gtest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, Verdicts, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
