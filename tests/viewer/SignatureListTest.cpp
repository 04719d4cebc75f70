// The signature panel's rows without a window: fields listed in order with
// their pages and places, outcomes turned into verdicts, dates made readable.

#include "viewer/SignatureList.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <fstream>
#include <string>

#include "contracts/CadesForm.h"
#include "contracts/IconState.h"
#include "host/document/PdfDocument.h"
#include "host/validation/SignatureValidator.h"
#include "support/PdfBuilder.h"
#include "support/ScratchDir.h"

namespace zv::viewer {
namespace {

// Two pages, the second turned by 90 degrees; a signed field on the first
// (its widget names its page), an empty one on the second (found through
// the page's /Annots only) and a signed field without a widget.
std::string documentWithFields() {
    testsupport::PdfBuilder pdf;
    // The order in /Fields (5, 6, 8) is the order the rows come out in.
    pdf.add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 8 0 R] /SigFlags 3 >> >>");  // 1
    pdf.add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");                                            // 2
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Annots [5 0 R] >>");                    // 3
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate 90 /Annots [6 0 R] >>");         // 4
    // The corners run right to left and top to bottom; rows normalise them to (100, 700) with size
    // 200 x 50, and /P names the first page.
    pdf.add(
        "<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /Rect [300 750 100 700] /P 3 0 R "
        "/F 4 /V 7 0 R >>");                                                                         // 5
    // No /P here, so the page comes from page 4's /Annots, which is page index 1.
    pdf.add("<< /FT /Sig /T (Empty) /Type /Annot /Subtype /Widget /Rect [50 100 150 140] /F 4 >>");  // 6
    // The value dictionary both signed fields point to; its /M date is the same one the outcome
    // helper reports.
    pdf.add(
        "<< /Type /Sig /Filter /Zarvena.PDF /SubFilter /adbe.pkcs7.detached /M (D:20240131120000+03'00') "
        "/ByteRange [0 10 20 10] /Contents <00> >>");  // 7
    // A /V but no widget, so the row counts as signed while having no page.
    pdf.add("<< /FT /Sig /T (Hidden) /V 7 0 R >>");    // 8
    return pdf.finish();
}

// The handler's answers stay out: the rows take the host's verdict as
// given (judgeSignature has its own tests).
host::ValidationOutcome outcome(const std::string& field, std::int32_t icon) {
    // Every outcome is handled, with the same signer, times and CAdES-T form. Only the field name
    // and icon vary, and tests change other members on the returned copy.
    host::ValidationOutcome o;
    o.fieldName = field;
    o.handled = true;
    o.sigIconState = icon;
    o.signerName = u"Иванов Иван";
    o.signingTime = "D:20240131120000+03'00'";
    o.timeStampTime = "20240131120005";
    o.cadesType = host::CadesFormT;
    return o;
}

class SignatureListTest : public ::testing::Test {
protected:
    // Writes the document into the scratch folder again on each call and opens it fresh.
    std::unique_ptr<host::PdfDocument> open() {
        const auto path = scratch_.path() / "fields.pdf";
        std::ofstream(path, std::ios::binary) << documentWithFields();
        return host::PdfDocument::open(path);
    }
    testsupport::ScratchDir scratch_;
};

TEST_F(SignatureListTest, EveryFieldInOrderWithItsPageAndPlace) {
    const auto document = open();
    const std::vector<SignatureRow> rows = signatureRows(*document);
    // The widgetless field still gets a row, so all three fields appear.
    ASSERT_EQ(rows.size(), 3u);

    EXPECT_EQ(rows[0].fieldName, QStringLiteral("Approval"));
    EXPECT_TRUE(rows[0].isSigned);
    EXPECT_EQ(rows[0].page, 0);
    EXPECT_EQ(rows[0].userRect, QRectF(100, 700, 200, 50));
    // Upright page: y turns down from the top edge.
    EXPECT_EQ(rows[0].shownRect, QRectF(100, 842 - 750, 200, 50));
    // With no outcomes passed, a signed row keeps the unknown icon.
    EXPECT_EQ(rows[0].iconState, host::IconUnknown);

    EXPECT_EQ(rows[1].fieldName, QStringLiteral("Empty"));
    EXPECT_FALSE(rows[1].isSigned);
    // Page 4 is turned 90 degrees. User x 50..150 becomes shown y 50..150 (height 100), and user y
    // 100..140 becomes shown x 100..140 (width 40).
    EXPECT_EQ(rows[1].page, 1);
    // Turned a quarter clockwise: user y runs along the shown page, user x down it.
    EXPECT_EQ(rows[1].shownRect, QRectF(100, 50, 40, 100));
    EXPECT_EQ(rows[1].status, QStringLiteral("Empty signature field"));

    EXPECT_EQ(rows[2].fieldName, QStringLiteral("Hidden"));
    EXPECT_TRUE(rows[2].isSigned);
    // -1 is the page of a field that has no widget.
    EXPECT_EQ(rows[2].page, -1);
}

TEST_F(SignatureListTest, OutcomesMatchedByFieldNameEmptyFieldsStayEmpty) {
    const auto document = open();
    std::vector<host::ValidationOutcome> outcomes;
    // Outcomes come in a different order from the rows, so matching must go by field name; no
    // outcome names Empty.
    outcomes.push_back(outcome("Hidden", host::IconInvalid));
    outcomes.back().damaged = true;
    outcomes.push_back(outcome("Approval", host::IconValid));
    const std::vector<SignatureRow> rows = signatureRows(*document, outcomes);
    ASSERT_EQ(rows.size(), 3u);
    // The icon is taken from the outcome even though the status below still says not validated.
    EXPECT_EQ(rows[0].iconState, host::IconValid);
    EXPECT_EQ(rows[0].signer, QStringLiteral("Иванов Иван"));
    EXPECT_EQ(rows[0].cadesForm, QStringLiteral("CAdES-T"));
    EXPECT_EQ(rows[0].signingTime, readableTime("D:20240131120000+03'00'"));
    // Judged by the host: without the handler's answers nothing is confirmed.
    EXPECT_EQ(rows[0].status, faultText(host::SignatureFault::NotValidated));
    EXPECT_FALSE(rows[1].isSigned);
    EXPECT_EQ(rows[1].iconState, host::IconUnknown);
    EXPECT_EQ(rows[1].status, QStringLiteral("Empty signature field"));
    // The damaged flag gives the Damaged fault text as the status.
    EXPECT_EQ(rows[2].iconState, host::IconInvalid);
    EXPECT_EQ(rows[2].status, faultText(host::SignatureFault::Damaged));
}

TEST(SignatureVerdictTextTest, FaultsAndChangesInPlainWords) {
    struct Case {
        const char* name;
        std::int32_t icon;
        host::SignatureFault fault;
        bool damaged, modified;
        host::ModificationReport report;
        std::uint32_t smallIcon;
        const char* status;  // a part of the first line
        const char* change;  // a part of the whole verdict; null: no line about changes
    };
    using F = host::SignatureFault;
    // The three reports differ in modification class (signatures, other, annotations), and the
    // change line's wording follows that class.
    const host::ModificationReport none;
    const host::ModificationReport signatures{host::ModificationClass::Signatures, 0, true, {}};
    const host::ModificationReport content{host::ModificationClass::Other, 0, false, "page content"};
    const host::ModificationReport annotationsCertified{host::ModificationClass::Annotations, 2, false, "annot"};
    const Case cases[] = {
        {"valid", host::IconValid, F::None, false, false, none, 142, "is valid", "not been changed since"},
        {"valid, signed again", host::IconValidModified, F::None, false, true, signatures, 136, "is valid",
         "in ways the signature permits: signatures were added"},
        {"content changed", host::IconInvalidModified, F::ChangedAfterSigning, false, true, content, 138,
         "changed after signing in a way it does not permit", "not permitted and the signature is invalid"},
        {"beyond certification", host::IconInvalidModified, F::AgainstCertification, false, true, annotationsCertified,
         138, "beyond what its certification permits", "comments were added or changed"},
        {"altered", host::IconInvalid, F::Altered, false, false, none, 138, "does not match", "not been changed"},
        {"damaged", host::IconInvalid, F::Damaged, true, false, none, 138, "damaged", nullptr},
        {"revoked", host::IconInvalid, F::Revoked, false, false, none, 138, "revoked", "not been changed"},
        {"expired", host::IconIdentityUnknown, F::Expired, false, false, none, 129, "validity period",
         "not been changed"},
        {"untrusted", host::IconIdentityUnknown, F::Untrusted, false, false, none, 129, "identity is unknown", nullptr},
        {"revocation unknown", host::IconIdentityUnknown, F::RevocationUnknown, false, false, none, 129,
         "revocation status", nullptr},
        {"no answer", host::IconUnknown, F::NotValidated, false, false, none, 127, "could not be validated", nullptr},
    };
    // Each case feeds applyValidation an outcome and a verdict that has only its fault set. It
    // then checks the small icon, a phrase of the status and a phrase of the whole verdict.
    for (const Case& c : cases) {
        host::ValidationOutcome o = outcome("F", c.icon);
        o.damaged = c.damaged;
        o.modified = c.modified;
        o.modification = c.report;
        host::SignatureVerdict verdict;
        verdict.fault = c.fault;
        SignatureRow row;
        applyValidation(row, o, verdict);
        EXPECT_EQ(smallStatusIcon(row.iconState), c.smallIcon) << c.name;
        EXPECT_TRUE(row.status.contains(QString::fromUtf8(c.status))) << c.name << ": " << row.status.toStdString();
        // The status is the verdict's first line, and further lines follow it.
        EXPECT_TRUE(row.verdict.startsWith(row.status)) << c.name;
        if (c.change != nullptr) {
            EXPECT_TRUE(row.verdict.contains(QString::fromUtf8(c.change)))
                << c.name << ": " << row.verdict.toStdString();
        } else if (c.damaged) {
            EXPECT_FALSE(row.verdict.contains(QStringLiteral("changed"))) << c.name;
        }
    }
}

TEST(SignatureVerdictTextTest, HandlerAndHostProblemsJoinTheVerdict) {
    host::ValidationOutcome o = outcome("F", host::IconUnknown);
    // Unhandled: both the outcome's problem text and the handler's message must reach the verdict,
    // and the row is marked not validated.
    o.handled = false;
    o.problem = "no handler for /Other.Filter";
    o.errorMessage = u"Сертификат не найден";
    SignatureRow row;
    applyValidation(row, o);
    EXPECT_FALSE(row.validated);
    EXPECT_TRUE(row.verdict.contains(QStringLiteral("no handler for /Other.Filter")));
    EXPECT_TRUE(row.verdict.contains(QStringLiteral("Сертификат не найден")));

    // Two default rows, of which only the first is marked signed.
    std::vector<SignatureRow> rows(2);
    rows[0].isSigned = true;
    rows[0].iconState = host::IconValid;
    // Only signed rows are touched: the icon drops to unknown and the reason is added on its own
    // line.
    markNotValidated(rows, QStringLiteral("no plug-in"));
    EXPECT_EQ(rows[0].iconState, host::IconUnknown);
    EXPECT_TRUE(rows[0].verdict.endsWith(QStringLiteral("\nno plug-in")));
    EXPECT_TRUE(rows[1].verdict.isEmpty());  // empty fields keep their text
}

TEST(SignatureTimeTest, PdfDatesAndTheCoresTimesReadable) {
    // The expected text for a moment at a fixed UTC offset, given in seconds, as shown in the
    // local time zone.
    const auto local = [](int y, int mo, int d, int h, int mi, int s, int offset) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone(offset))
            .toLocalTime()
            .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    };
    // A time with no zone is taken as local, so it shows without any shift.
    const QString localNoon = QDateTime(QDate(2024, 1, 31), QTime(12, 0, 0)).toString("dd.MM.yyyy HH:mm:ss");
    struct Case {
        std::string raw;
        QString readable;
    };
    // -05'30 lacks its closing apostrophe and still reads, and the core's time stamp has no D:
    // prefix. D:2024 fills in 1 January at midnight. An impossible month or unparsable text comes
    // back as given, and empty input gives empty text.
    const Case cases[] = {
        {"D:20240131120000+03'00'", local(2024, 1, 31, 12, 0, 0, 3 * 3600)},
        {"D:20240131120000-05'30", local(2024, 1, 31, 12, 0, 0, -(5 * 3600 + 30 * 60))},
        {"D:20240131120000Z", local(2024, 1, 31, 12, 0, 0, 0)},
        {"D:20240131120000Z00'00'", local(2024, 1, 31, 12, 0, 0, 0)},
        {"D:20240131120000", localNoon},  // no zone: local time
        {"20240131120000", localNoon},    // the core's time stamp time
        {"D:2024", QStringLiteral("01.01.2024 00:00:00")},
        {"D:20241341120000", QStringLiteral("D:20241341120000")},  // no 13th month
        {"yesterday", QStringLiteral("yesterday")},
        {"", QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(readableTime(c.raw), c.readable) << c.raw;
}

// Known form constants get their names, while CadesFormNone and the bare value 2 give empty text.
TEST(SignatureTimeTest, CadesFormNames) {
    EXPECT_EQ(cadesFormName(host::CadesFormBes), QStringLiteral("CAdES-BES"));
    EXPECT_EQ(cadesFormName(host::CadesFormT), QStringLiteral("CAdES-T"));
    EXPECT_EQ(cadesFormName(host::CadesFormXLongType1), QStringLiteral("CAdES-X Long Type 1"));
    EXPECT_EQ(cadesFormName(host::CadesFormNone), QString());
    EXPECT_EQ(cadesFormName(2), QString());
}

}  // namespace
}  // namespace zv::viewer
