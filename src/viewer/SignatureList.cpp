/*
 * Builds the signature panel's rows from a PDF's signature fields and from validation outcomes.
 * signatureRows walks the fields in order, places each widget on its page with placeRow, and marks
 * signed fields as not yet validated. The overload that takes outcomes matches them to rows by
 * field name and fills them in through applyValidation, which uses host::judgeSignature unless a
 * verdict is given. markNotValidated resets signed rows when validation cannot run. The other
 * helpers turn raw values (PDF dates, CAdES form codes, icon states, faults and modification
 * reports) into display text or icon numbers.
 */
#include "viewer/SignatureList.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <QTimeZone>
#include <exception>

#include "contracts/CadesForm.h"
#include "contracts/IconState.h"
#include "host/document/PdfDocument.h"
#include "host/validation/SignatureValidator.h"
#include "viewer/PageGeometry.h"

namespace zv::viewer {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("SignatureList", text); }

// Non-numbers read as 0, so a /Rect with a bad entry still yields a rectangle.
double number(QPDFObjectHandle object) { return object.isNumber() ? object.getNumericValue() : 0.0; }

// The page a widget sits on: its /P when that is a page of the document,
// else the page whose /Annots holds it.
int pageOf(host::PdfDocument& document, QPDFObjectHandle widget) {
    const int count = document.pageCount();
    QPDFObjectHandle stated = widget.getKey("/P");
    // /P is only used when it is one of the document's pages.
    if (stated.isIndirect())
        for (int i = 0; i < count; ++i)
            if (document.page(i).getObjGen() == stated.getObjGen()) return i;
    // A direct widget has no object number to look for in /Annots.
    if (!widget.isIndirect()) return -1;
    for (int i = 0; i < count; ++i) {
        QPDFObjectHandle annots = document.page(i).getKey("/Annots");
        if (!annots.isArray()) continue;
        for (int a = 0; a < annots.getArrayNItems(); ++a)
            if (annots.getArrayItem(a).getObjGen() == widget.getObjGen()) return i;
    }
    return -1;
}

void placeRow(host::PdfDocument& document, QPDFObjectHandle widget, SignatureRow& row) {
    if (widget.isNull() || !widget.isDictionary()) return;
    QPDFObjectHandle rect = widget.getKey("/Rect");
    // A /Rect that is not a four-item array leaves the page at -1 and both rectangles empty.
    if (!rect.isArray() || rect.getArrayNItems() != 4) return;
    const double x1 = number(rect.getArrayItem(0)), y1 = number(rect.getArrayItem(1));
    const double x2 = number(rect.getArrayItem(2)), y2 = number(rect.getArrayItem(3));
    row.userRect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    row.page = pageOf(document, widget);
    // With no page found, userRect is kept but shownRect stays empty.
    if (row.page < 0) return;
    try {
        // pageFrame or toShown may throw on a damaged page, so this step is guarded by the try
        // block.
        row.shownRect = toShown(pageFrame(document, row.page), row.userRect);
    } catch (const std::exception&) {
        // A damaged page: the row is listed, the view just cannot go there.
        row.page = -1;
    }
}

const char* changeKind(host::ModificationClass kind) {
    switch (kind) {
        case host::ModificationClass::Revalidation:
            // QT_TRANSLATE_NOOP only marks the text for translation; changeText translates it
            // through tr.
            return QT_TRANSLATE_NOOP("SignatureList", "validation data was added");
        case host::ModificationClass::Signatures:
            return QT_TRANSLATE_NOOP("SignatureList", "signatures were added");
        case host::ModificationClass::FormFilling:
            return QT_TRANSLATE_NOOP("SignatureList", "form fields were filled in");
        case host::ModificationClass::Annotations:
            return QT_TRANSLATE_NOOP("SignatureList", "comments were added or changed");
        case host::ModificationClass::Other:
        case host::ModificationClass::None:
            break;
    }
    // Other and None fall through to this general phrase.
    return QT_TRANSLATE_NOOP("SignatureList", "the document's content was changed");
}

}  // namespace

QString readableTime(const std::string& raw) {
    const QString text = QString::fromStdString(raw).trimmed();
    // The groups are the year, then optional month, day, hour, minute and second, a sign or Z, and
    // offset hours and minutes with optional apostrophes. The pattern is static, so it is compiled
    // only once.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:D:)?(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?(?:([Zz+\-])(?:(\d{2})'?(?:(\d{2})'?)?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return QString::fromStdString(raw);
    // Missing parts take defaults: month and day 1, time and offset 0. So "D:" with a bare
    // four-digit year gives midnight on 1 January of that year.
    const auto part = [&](int i, int fallback) { return m.capturedLength(i) > 0 ? m.captured(i).toInt() : fallback; };
    const QDate date(part(1, 0), part(2, 1), part(3, 1));
    const QTime time(part(4, 0), part(5, 0), part(6, 0));
    // Out-of-range parts such as month 13 or hour 25 fail here, and the raw text is returned.
    if (!date.isValid() || !time.isValid()) return QString::fromStdString(raw);
    QDateTime when;
    const QString zone = m.captured(7);
    if (zone.isEmpty()) {
        when = QDateTime(date, time);  // no zone given: taken as local time
    } else {
        // The offset is in seconds; e.g. +05'30' gives (5 * 60 + 30) * 60 = 19800.
        int offset = (part(8, 0) * 60 + part(9, 0)) * 60;
        if (zone == QLatin1String("-")) offset = -offset;
        // Z sets the offset to zero whatever digits follow it.
        if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0) offset = 0;
        // A time with a zone is shifted into the viewer's local time for display.
        when = QDateTime(date, time, QTimeZone(offset)).toLocalTime();
    }
    return when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString cadesFormName(std::int32_t form) {
    switch (form) {
        case host::CadesFormBes:
            return QStringLiteral("CAdES-BES");
        case host::CadesFormT:
            return QStringLiteral("CAdES-T");
        case host::CadesFormXLongType1:
            return QStringLiteral("CAdES-X Long Type 1");
        default:
            // Unknown form codes give an empty name.
            return {};
    }
}

std::uint32_t smallStatusIcon(std::int32_t iconState) {
    // The small forms of the pictures the handler's status dialog shows.
    switch (iconState) {
        case host::IconValid:
            return 142;
        case host::IconValidModified:
            return 136;
        case host::IconInvalid:
        case host::IconInvalidModified:
            return 138;
        case host::IconIdentityUnknown:
        case host::IconIdentityUnknownModified:
            return 129;
        default:
            return 127;
    }
}

QString faultText(host::SignatureFault fault) {
    using host::SignatureFault;
    switch (fault) {
        case SignatureFault::None:
            return tr("The signature is valid.");
        case SignatureFault::Damaged:
            return tr("The signature is damaged: its byte range or value is broken.");
        case SignatureFault::Altered:
            return tr("The signature is invalid: the signed content does not match it.");
        case SignatureFault::ChangedAfterSigning:
            return tr("The signature is invalid: the document was changed after signing in a way it does not permit.");
        case SignatureFault::AgainstCertification:
            return tr("The signature is invalid: the document was changed beyond what its certification permits.");
        case SignatureFault::Revoked:
            return tr("The signer's certificate is revoked.");
        case SignatureFault::Expired:
            return tr("The signer's certificate or the time stamp's is out of its validity period.");
        case SignatureFault::Untrusted:
            return tr("The signer's identity is unknown: the certificate does not chain to a trusted root.");
        case SignatureFault::RevocationUnknown:
            return tr("The revocation status of the signer's certificate could not be checked.");
        case SignatureFault::NotValidated:
            break;
    }
    // NotValidated and any value outside the enumerators reach this line.
    return tr("The signature could not be validated.");
}

QString changeText(bool modified, const host::ModificationReport& report) {
    if (!modified) return tr("The document has not been changed since it was signed.");
    // changeKind returns the source text untranslated, and tr translates it here.
    const QString what = tr(changeKind(report.kind));
    if (report.allowed)
        return tr("The document was changed after signing in ways the signature permits: %1.").arg(what);
    return tr("The document was changed after signing (%1); the change is not permitted and the signature is invalid.")
        .arg(what);
}

void applyValidation(SignatureRow& row, const host::ValidationOutcome& outcome) {
    // Judges the outcome with host::judgeSignature and delegates to the three-argument form.
    applyValidation(row, outcome, host::judgeSignature(outcome));
}

void applyValidation(SignatureRow& row, const host::ValidationOutcome& outcome, const host::SignatureVerdict& verdict) {
    // Any outcome marks the row signed, even a row listed as an empty field.
    row.isSigned = true;
    // validated follows outcome.handled, whatever the verdict says.
    row.validated = outcome.handled;
    row.iconState = outcome.sigIconState;
    row.signer = QString::fromStdU16String(outcome.signerName);
    // Empty times stay empty instead of going through readableTime.
    row.signingTime = outcome.signingTime.empty() ? QString() : readableTime(outcome.signingTime);
    row.timeStampTime = outcome.timeStampTime.empty() ? QString() : readableTime(outcome.timeStampTime);
    row.cadesForm = cadesFormName(outcome.cadesType);
    row.status = faultText(verdict.fault);
    QStringList lines{row.status};
    // A damaged signature has no signed revision to compare with.
    if (verdict.fault != host::SignatureFault::Damaged) lines << changeText(outcome.modified, outcome.modification);
    if (!outcome.problem.empty()) lines << QString::fromStdString(outcome.problem);
    if (!outcome.errorMessage.empty()) lines << QString::fromStdU16String(outcome.errorMessage);
    // The verdict is the status, then the change text, the problem and the handler's error, one
    // per line; a valid, unchanged signature gives two lines.
    row.verdict = lines.join(QLatin1Char('\n'));
}

void markNotValidated(std::vector<SignatureRow>& rows, const QString& why) {
    for (SignatureRow& row : rows) {
        // Empty fields keep their "Empty signature field" status.
        if (!row.isSigned) continue;
        row.validated = false;
        row.iconState = host::IconUnknown;
        row.status = faultText(host::SignatureFault::NotValidated);
        // An empty why gives a one-line verdict that equals the status.
        row.verdict = why.isEmpty() ? row.status : row.status + QLatin1Char('\n') + why;
    }
}

std::vector<SignatureRow> signatureRows(host::PdfDocument& document) {
    std::vector<SignatureRow> rows;
    for (host::SignatureField& field : document.signatureFields()) {
        SignatureRow row;
        row.fieldName = QString::fromStdString(field.name);
        placeRow(document, field.widget, row);
        row.isSigned = field.value.isDictionary();
        // Both kinds of row start with status and verdict equal; only validation adds more lines.
        if (row.isSigned) {
            row.status = faultText(host::SignatureFault::NotValidated);
            row.verdict = row.status;
        } else {
            row.status = tr("Empty signature field");
            row.verdict = row.status;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<SignatureRow> signatureRows(host::PdfDocument& document,
                                        const std::vector<host::ValidationOutcome>& outcomes) {
    std::vector<SignatureRow> rows = signatureRows(document);
    for (SignatureRow& row : rows) {
        // For each row the first outcome with the same field name is used; rows with no matching
        // outcome keep the not-validated text.
        for (const host::ValidationOutcome& outcome : outcomes)
            if (QString::fromStdString(outcome.fieldName) == row.fieldName) {
                applyValidation(row, outcome);
                break;
            }
    }
    return rows;
}

}  // namespace zv::viewer
