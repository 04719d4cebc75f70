#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "host/validation/ModificationAnalysis.h"
#include "host/validation/SignatureVerdict.h"

namespace zv::host {
class PdfDocument;
struct ValidationOutcome;
}  // namespace zv::host

namespace zv::viewer {

// One signature field of the open document as the signature panel lists it.
struct SignatureRow {
    QString fieldName;
    int page = -1;     // -1: the field has no widget on a page
    QRectF userRect;   // the widget's /Rect: left, bottom, width, height in user space
    QRectF shownRect;  // the same on the page as shown (points from its top-left corner)
    bool isSigned = false;
    bool validated = false;
    std::int32_t iconState = 3;  // a host::SigIconState; IconUnknown for empty or unvalidated fields
    QString signer;
    QString signingTime;    // readable local time, or /M as written when it does not parse
    QString timeStampTime;  // the same for the signature time stamp
    QString cadesForm;      // "CAdES-BES", "CAdES-T", "CAdES-X Long Type 1", or empty
    QString status;         // one line: the verdict
    QString verdict;        // the whole verdict, one sentence a line
};

// The rows of every signature field in field order, signed or empty, with
// no validation yet: signed fields say they were not validated.
std::vector<SignatureRow> signatureRows(host::PdfDocument& document);
// The same with the validations (by field name) filled in.
std::vector<SignatureRow> signatureRows(host::PdfDocument& document,
                                        const std::vector<host::ValidationOutcome>& outcomes);
// Fills a row's validation columns from one outcome, judged by the host
// (judgeSignature) or as given.
void applyValidation(SignatureRow& row, const host::ValidationOutcome& outcome);
void applyValidation(SignatureRow& row, const host::ValidationOutcome& outcome, const host::SignatureVerdict& verdict);
// Marks the signed rows as not validated, saying why.
void markNotValidated(std::vector<SignatureRow>& rows, const QString& why);

// A PDF date ("D:YYYYMMDDHHmmSSOHH'mm'", prefix and tail optional) or the
// core's "YYYYMMDDHHMMSS" as local "dd.MM.yyyy HH:mm:ss"; the text as it
// was when it does not parse.
QString readableTime(const std::string& raw);
QString cadesFormName(std::int32_t form);
// The 16-pixel status icon (src/ui/StatusIcons.h) for an icon state; 0: none.
std::uint32_t smallStatusIcon(std::int32_t iconState);

// Plain words for the verdict's parts.
QString faultText(host::SignatureFault fault);
// Whether and how the document changed after the signature.
QString changeText(bool modified, const host::ModificationReport& report);

}  // namespace zv::viewer
