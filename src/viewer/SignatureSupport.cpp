/*
 * Ties the signature panel and the "Validate all signatures" action to the window's open document.
 * opened stores the path, starts the file watch and schedules validateAll for the next turn of the
 * event loop. validateAll reloads the document first when the watch reports a change, runs
 * validateSignatures and puts the resulting rows and message into the panel. busy_ and pending_
 * serialize the work: a validation requested while validation or a signature display runs is
 * recorded and run once that work returns. Any result is dropped if path_ changed while the host
 * worked.
 */
#include "viewer/SignatureSupport.h"

#include <poppler-qt6.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "viewer/OpenDocument.h"
#include "viewer/PageView.h"
#include "viewer/SignaturePanel.h"
#include "viewer/ValidationRun.h"
#include "viewer/ViewerHost.h"
#include "viewer/ViewerTranslations.h"
#include "viewer/ViewerWindow.h"

namespace zv::viewer {
namespace {

// Looks texts up under the SignatureSupport translation context.
QString tr(const char* text) { return QCoreApplication::translate("SignatureSupport", text); }

// Status bar messages from this class stay for ten seconds.
constexpr int kStatusMs = 10000;

}  // namespace

SignatureSupport::SignatureSupport(ViewerWindow& window)
    : window_(window), watch_([this](DocumentWatch::Change change) { fileChanged(change); }) {
    panel_ = new SignaturePanel(&window);
    window.addDockWidget(Qt::RightDockWidgetArea, panel_);
    // Gives the dock an initial width of 340 pixels.
    window.resizeDocks({panel_}, {340}, Qt::Horizontal);
    // Shown by itself for documents with signature fields.
    panel_->hide();
    // Selecting a row scrolls the page view to its field's shown area; a row with a negative page
    // leaves the view where it is.
    panel_->onSelected = [this](std::size_t index) {
        const SignatureRow& row = panel_->rows().at(index);
        if (row.page >= 0) window_.pageView().scrollToArea(row.page, row.shownRect);
    };
    // A double click opens the handler's dialogs for that row.
    panel_->onActivated = [this](std::size_t index) { show(index); };
    validate_ = window.signatureMenu()->addAction(QString(), [this] { validateAll(); });
    setTranslatedText(*validate_, "SignatureSupport",
                      QT_TRANSLATE_NOOP("SignatureSupport", "&Validate all signatures"));
    validate_->setObjectName(QStringLiteral("validateAction"));
    // Not the dock's own toggle action: that one takes the dock's title
    // whenever the title is set, in whatever order the language changes.
    QAction* toggle = window.signatureMenu()->addAction(QString());
    setTranslatedText(*toggle, "SignatureSupport", QT_TRANSLATE_NOOP("SignatureSupport", "Signature &panel"));
    toggle->setObjectName(QStringLiteral("signaturePanelAction"));
    toggle->setCheckable(true);
    // The panel and the action are the window's: they may outlive this.
    SignaturePanel* panel = panel_;
    QObject::connect(toggle, &QAction::toggled, panel, [panel](bool on) { panel->setVisible(on); });
    // The check follows the panel's real visibility, including a dock closed by its own button.
    // Setting the same check state again emits no toggled, so the two connections do not loop.
    QObject::connect(panel, &QDockWidget::visibilityChanged, toggle,
                     [panel, toggle](bool) { toggle->setChecked(!panel->isHidden()); });
    // With no path yet, this leaves the validate action disabled.
    updateAction();
}

SignatureSupport::~SignatureSupport() {
    // The panel outlives this while the window takes its children down.
    panel_->onSelected = nullptr;
    panel_->onActivated = nullptr;
}

void SignatureSupport::updateAction() {
    // Enabled only when a file is open and a host exists that reports ready.
    validate_->setEnabled(!path_.isEmpty() && window_.host() != nullptr && window_.host()->ready());
}

void SignatureSupport::opened(const QString& path) {
    path_ = path;
    watch_.watch(path);
    // The previous document's rows go at once, so they are never shown against the new file.
    panel_->setRows({});
    panel_->setMessage(tr("Validating signatures..."));
    // The panel opens by itself only after this first validation, and only if that validation
    // lists fields.
    firstRun_ = true;
    updateAction();
    // Once the pages have shown: validation may take a while.
    QTimer::singleShot(0, panel_, [this, path] {
        // A second open before the timer fires changes path_, so the stale request is skipped.
        if (path == path_) validateAll();
    });
}

void SignatureSupport::retranslate() {
    // The rows hold the verdicts' words and the handler's own texts: both
    // come anew, in the language now in force, from a new validation.
    if (!path_.isEmpty()) validateAll();
}

void SignatureSupport::closed() {
    path_.clear();
    watch_.stop();
    // Clearing the rows and the message empties the panel and hides its label.
    panel_->setRows({});
    panel_->setMessage({});
    updateAction();
}

bool SignatureSupport::reload() {
    // On failure, the shown document stays as it is and the reason goes to the status bar.
    OpenResult result = openDocument(path_);
    if (result.failure != OpenFailure::None) {
        window_.statusBar()->showMessage(openFailureText(result.failure, path_), kStatusMs);
        return false;
    }
    PageView& view = window_.pageView();
    // The current page is read before the document is replaced and restored after it, so a reload
    // keeps the user's place.
    const int page = view.currentPage();
    view.setDocument(std::move(result.document));
    view.goToPage(page);
    // Reached only after a successful reload, so the watch takes in only a change that was
    // actually loaded.
    watch_.accept();
    window_.statusBar()->showMessage(tr("The file changed on disk and was reloaded"), kStatusMs);
    return true;
}

void SignatureSupport::fileChanged(DocumentWatch::Change change) {
    if (path_.isEmpty()) return;
    // A removed file keeps the loaded document and its rows; only a message says so.
    if (change == DocumentWatch::Change::Removed) {
        window_.statusBar()->showMessage(tr("The file is no longer on disk; what is shown stays"), kStatusMs);
        return;
    }
    // Validation follows only a reload that succeeded.
    if (reload()) validateAll();
}

void SignatureSupport::validateAll() {
    if (path_.isEmpty()) return;
    // The host's work lets events run, so a request can arrive in the middle of a run; pending_
    // defers it until the run ends.
    if (busy_) {
        pending_ = true;
        return;
    }
    // A change the watch saw but that was not yet loaded is reloaded here first, so validation
    // reports on the file being shown. A file stampOf gives no stamp for is treated as gone.
    if (watch_.changed()) {
        if (!stampOf(path_)) {
            window_.statusBar()->showMessage(tr("The file is no longer on disk; what is shown stays"), kStatusMs);
            return;
        }
        if (!reload()) return;
    }
    busy_ = true;
    // Copied because path_ may change while validateSignatures runs.
    const QString path = path_;
    ValidationRun run = validateSignatures(window_.host(), path);
    busy_ = false;
    if (path != path_) return;  // closed or replaced meanwhile
    // Read before the rows are moved into the panel.
    const bool fields = !run.rows.empty();
    panel_->setRows(std::move(run.rows));
    panel_->setMessage(run.problem);
    // Only the first run after opening may show the panel; later runs leave a hidden panel hidden.
    // firstRun_ clears even when no fields were found.
    if (firstRun_ && fields) panel_->show();
    firstRun_ = false;
    updateAction();
    // A request deferred during this run is served now, once.
    if (pending_) {
        pending_ = false;
        validateAll();
    }
}

void SignatureSupport::show(std::size_t index) {
    // While busy, a double click is ignored rather than deferred; an out-of-range index or a
    // missing host is ignored too.
    if (busy_ || index >= panel_->rows().size() || window_.host() == nullptr) return;
    // A copy, not a reference: the panel's rows may be replaced while the host shows its dialogs.
    const SignatureRow row = panel_->rows()[index];
    if (!row.isSigned) return;
    busy_ = true;
    const QString path = path_;
    ShownSignature shown = showSignature(*window_.host(), path, row);
    busy_ = false;
    if (path != path_) return;
    if (!shown.problem.isEmpty()) window_.statusBar()->showMessage(shown.problem, kStatusMs);
    // The row changes only when the display validated the signature again.
    if (shown.revalidated) panel_->updateRow(index, std::move(shown.row));
    if (!shown.signedVersion.empty()) {
        // The file is the user's now: it stays when the window closes.
        auto* version = new ViewerWindow;
        // The window deletes itself once closed, including the close after a failed open.
        version->setAttribute(Qt::WA_DeleteOnClose);
        // The new window shares this window's host.
        version->setHost(window_.host());
        version->markSignedVersion();
        if (version->openFile(QString::fromStdU16String(shown.signedVersion.u16string())))
            version->show();
        else
            version->close();
    }
    // A validation requested while the dialogs were open runs now.
    if (pending_) {
        pending_ = false;
        validateAll();
    }
}

}  // namespace zv::viewer
