/*
 * Turns the host's validation and signature display into viewer rows and messages. When the host
 * cannot validate, validateSignatures lists the fields through a plain PdfDocument and marks each
 * row with the reason; otherwise it validates every signature on the host's own copy of the
 * document. Any exception leaves no rows and a readable problem. showSignature asks
 * SignatureDisplay to show one field by name and folds any validation done there back into the
 * row. HostDocument pairs each openDocument with closeDocument, even when the work throws.
 */
#include "viewer/ValidationRun.h"

#include <QCoreApplication>
#include <exception>

#include "host/Host.h"
#include "host/document/PdfDocument.h"
#include "host/validation/SignatureDisplay.h"
#include "host/validation/SignatureValidator.h"
#include "viewer/ViewerHost.h"

namespace zv::viewer {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("ValidationRun", text); }

// Converts through UTF-16, so non-ASCII paths keep their characters.
std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

// The host's copy of the document, closed whatever happens.
class HostDocument {
public:
    HostDocument(host::Host& host, const QString& path) : host_(host), document_(host.openDocument(fsPath(path))) {}
    // Returns the document to the host on every exit, including stack unwinding.
    ~HostDocument() { host_.closeDocument(document_); }
    HostDocument(const HostDocument&) = delete;
    HostDocument& operator=(const HostDocument&) = delete;
    host::PdfDocument& operator*() { return *document_; }

private:
    host::Host& host_;
    host::PdfDocument* document_;
};

}  // namespace

QString validationOffReason(ViewerHost* host) {
    if (host == nullptr) return tr("Signatures are not validated: the viewer runs without the signature plug-in.");
    // An empty string means validation is on; callers test isEmpty.
    if (host->ready()) return {};
    return tr("Signatures are not validated: %1").arg(QString::fromStdString(host->problem()));
}

ValidationRun validateSignatures(ViewerHost* host, const QString& path) {
    ValidationRun run;
    try {
        run.problem = validationOffReason(host);
        if (!run.problem.isEmpty()) {
            // The fields are still worth listing: plain qpdf reads them.
            run.rows = signatureRows(*host::PdfDocument::open(fsPath(path)));
            // Each listed row is marked with the reason validation is off.
            markNotValidated(run.rows, run.problem);
            return run;
        }
        HostDocument document(*host->host(), path);
        run.rows = signatureRows(*document, host::SignatureValidator(*host->host()).validateAll(*document));
        // Set only on the path where the host actually validated.
        run.validated = true;
    } catch (const std::exception& failure) {
        // Rows already read are dropped, so the panel shows only the problem.
        run.rows.clear();
        run.problem = tr("The signatures could not be read: %1").arg(QString::fromUtf8(failure.what()));
    }
    return run;
}

ShownSignature showSignature(ViewerHost& host, const QString& path, SignatureRow row) {
    ShownSignature shown;
    // The row is returned unchanged whenever nothing more happens.
    shown.row = std::move(row);
    if (!host.ready()) {
        shown.problem = validationOffReason(&host);
        return shown;
    }
    try {
        HostDocument document(*host.host(), path);
        host::DisplayOutcome outcome =
            host::SignatureDisplay(*host.host()).show(*document, shown.row.fieldName.toStdString());
        shown.shown = outcome.statusShown;
        shown.problem = QString::fromStdString(outcome.problem);
        shown.signedVersion = outcome.signedVersion;
        // The row is updated only when the display ran at least one validation, and revalidated
        // tells the caller to replace its copy.
        if (outcome.validations > 0) {
            applyValidation(shown.row, outcome.validation);
            shown.revalidated = true;
        }
    } catch (const std::exception& failure) {
        shown.problem = QString::fromUtf8(failure.what());
    }
    return shown;
}

}  // namespace zv::viewer
