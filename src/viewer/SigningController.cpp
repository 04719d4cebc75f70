/*
 * Drives signing from the menu actions to the signed file on screen. startPlacing checks the host,
 * asks for a target name if needed, reads page frames and signature fields from the file, and
 * installs event filters and an overlay on the page view. eventFilter turns a left-button press,
 * move and release into a drag band or a click, and finishGesture asks SignPlacement for a
 * placement. sign builds a SignJob and runs signDocument while a ProgressWatch keeps the event
 * loop turning, then reopens the result at the page that was current. busy_ disables both actions
 * for the whole run, and stopPlacing undoes each change startPlacing made to the view.
 */
#include "viewer/SigningController.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QStatusBar>
#include <exception>

#include "host/Host.h"
#include "host/document/PdfDocument.h"
#include "viewer/PageView.h"
#include "viewer/ViewerHost.h"
#include "viewer/ViewerTranslations.h"
#include "viewer/ViewerWindow.h"

namespace zv::viewer {
namespace {

// A press and release closer than this are a click.
constexpr int kClickDistance = 4;
// Keeps the window alive while the handler works: the host's rounds of
// events run Qt's, and once the handler has read the document for a while
// a modal progress dialog shows the share read and offers to cancel.
class ProgressWatch {
public:
    // Reading shorter than `delay` milliseconds shows no dialog.
    ProgressWatch(host::Host& host, QWidget* parent, int delay) : host_(host), parent_(parent), delay_(delay) {
        // Registers round as the host's idle callback for as long as this watch lives.
        host_.setIdle([this] { round(); });
    }
    ~ProgressWatch() {
        // Runs pumpQtEvents once more after the handler has returned, before the dialog goes.
        pumpQtEvents(host_);
        // dialog_ is a QPointer: if the dialog is already gone, data() is null and the delete does
        // nothing.
        delete dialog_.data();
    }
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

    int rounds() const { return rounds_; }

private:
    void round() {
        ++rounds_;
        host::SigningProgress& progress = host_.signingProgress();
        const std::uint64_t total = progress.total();
        // The clock starts at the first round that reports a total, so the delay counts from the
        // start of reading rather than from construction.
        if (total > 0 && !clock_.isValid()) clock_.start();
        // Example with a delay of 500: a read that reaches delivered == total within 400 ms never
        // shows the dialog, while one still short of total at 500 ms gets it. Once made, the
        // dialog is not made again.
        if (dialog_.isNull() && clock_.isValid() && clock_.elapsed() >= delay_ && progress.delivered() < total) {
            dialog_ = new QProgressDialog(
                QCoreApplication::translate("SigningController", "Reading the document for the signature..."),
                QCoreApplication::translate("SigningController", "Cancel"), 0, 100, parent_);
            dialog_->setObjectName(QStringLiteral("signProgress"));
            dialog_->setWindowTitle(QCoreApplication::translate("SigningController", "Signing"));
            // Window-modal: the viewer window takes no input while the dialog shows.
            dialog_->setWindowModality(Qt::WindowModal);
            // Without these settings, reaching the maximum would hide or reset the dialog while
            // the handler still finishes.
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            // Shows at once, because the delay was already enforced above.
            dialog_->setMinimumDuration(0);
            // Captures the host's progress object and this; the connection ends with the dialog,
            // which the destructor deletes.
            QObject::connect(dialog_.data(), &QProgressDialog::canceled, [&progress, this] {
                progress.requestCancel();
                dialog_->setLabelText(QCoreApplication::translate("SigningController", "Cancelling..."));
            });
            dialog_->show();
        }
        // Closed by its button, Esc or the window manager alike.
        if (!dialog_.isNull() && dialog_->wasCanceled() && !progress.cancelRequested()) progress.requestCancel();
        // Example: 300 of 1200 delivered gives 300 * 100 / 1200 = 25. The bar stops moving once a
        // cancel has been requested.
        if (!dialog_.isNull() && total > 0 && !progress.cancelRequested())
            dialog_->setValue(static_cast<int>(progress.delivered() * 100 / total));
        // Until the modal dialog guards the window, the user's input waits:
        // it must not start another task on the document being signed.
        QCoreApplication::processEvents(dialog_.isNull() ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    }

    host::Host& host_;
    QWidget* parent_;
    // Kept as qint64 to compare directly with QElapsedTimer::elapsed().
    qint64 delay_;
    QPointer<QProgressDialog> dialog_;
    QElapsedTimer clock_;
    // Counts idle rounds; sign reads this through rounds() for lastEventRounds.
    int rounds_ = 0;
};

}  // namespace

SigningController::SigningController(ViewerWindow& window) : QObject(&window), window_(window) {
    // Both actions are children of the controller and are destroyed with it.
    signAction_ = new QAction(this);
    setTranslatedText(*signAction_, "SigningController", QT_TRANSLATE_NOOP("SigningController", "&Sign..."));
    signAction_->setObjectName(QStringLiteral("signAction"));
    connect(signAction_, &QAction::triggered, this, [this] { startPlacing(false); });
    signAsAction_ = new QAction(this);
    setTranslatedText(*signAsAction_, "SigningController",
                      QT_TRANSLATE_NOOP("SigningController", "Sign and save &as..."));
    signAsAction_->setObjectName(QStringLiteral("signAsAction"));
    connect(signAsAction_, &QAction::triggered, this, [this] { startPlacing(true); });
    // The default chooser opens in the open file's folder; setSaveAsChooser replaces it.
    chooseSaveAs_ = [this] {
        const QString start = QFileInfo(window_.filePath()).absolutePath();
        return QFileDialog::getSaveFileName(&window_,
                                            QCoreApplication::translate("SigningController", "Sign and save as"), start,
                                            QStringLiteral("PDF (*.pdf)"));
    };
    // Sets the actions' initial state from the window, which may have no file yet.
    updateActions();
}

SigningController::~SigningController() = default;

void SigningController::addActions(QMenu& menu) {
    menu.addAction(signAction_);
    menu.addAction(signAsAction_);
}

void SigningController::updateActions() {
    // A signed version is a record of what was signed: it is not signed again.
    const bool can =
        !window_.filePath().isEmpty() && window_.pageView().document() != nullptr && !busy_ && !window_.signedVersion();
    signAction_->setEnabled(can);
    signAsAction_->setEnabled(can);
    // A placement ends when the window shows another file, because its frames and fields were read
    // from the old one.
    if (placing() && window_.filePath() != openedPath_) stopPlacing();
}

void SigningController::noteOpened(const QString& path) {
    // Opening a file cancels any placement in progress.
    stopPlacing();
    openedPath_ = path;
    // The stamp goes into a SignJob only while the window still shows this path.
    openedStamp_ = FileStamp::of(path.toStdString());
}

void SigningController::tell(const QString& message, const char* objectName) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("SigningController", "Signing"), message,
                    QMessageBox::Ok, &window_);
    box.setObjectName(QString::fromLatin1(objectName));
    // Modal: returns only when the user dismisses the box.
    box.exec();
}

void SigningController::startPlacing(bool saveAs) {
    if (busy_ || window_.filePath().isEmpty()) return;
    ViewerHost* viewerHost = window_.host();
    if (viewerHost == nullptr || !viewerHost->ready()) {
        // With no host, or a host that gives an empty problem, the generic "no signature handler"
        // text is used.
        const QString why = viewerHost == nullptr ? QString() : QString::fromStdString(viewerHost->problem());
        tell(
            QCoreApplication::translate("SigningController", "Signing is not available: %1")
                .arg(why.isEmpty() ? QCoreApplication::translate("SigningController", "no signature handler is loaded.")
                                   : why),
            "signUnavailableBox");
        return;
    }
    stopPlacing();
    // Cleared so that a plain "Sign..." never takes over an earlier save-as target.
    saveAs_.clear();
    if (saveAs) {
        const QString chosen = chooseSaveAs_ ? chooseSaveAs_() : QString();
        // An empty name means the dialog was cancelled; nothing else changes.
        if (chosen.isEmpty()) return;
        // Two checks: equal absolute paths catch the same name, and for an existing target, equal
        // canonical paths catch links or other spellings of the open file. canonicalFilePath is
        // empty for a missing file, hence the exists test.
        if (QFileInfo(chosen).absoluteFilePath() == QFileInfo(window_.filePath()).absoluteFilePath() ||
            (QFileInfo::exists(chosen) &&
             QFileInfo(chosen).canonicalFilePath() == QFileInfo(window_.filePath()).canonicalFilePath())) {
            tell(QCoreApplication::translate(
                     "SigningController", "The signed copy cannot be saved over the open file: choose another name."),
                 "signFailedBox");
            return;
        }
        saveAs_ = chosen;
    }
    // The pages' frames and the fields as the host reads the file.
    std::vector<PageFrame> frames;
    std::vector<FieldSpot> spots;
    try {
        // A separate copy that lives only in this block, independent of the view's document.
        std::unique_ptr<host::PdfDocument> document = host::PdfDocument::open(window_.filePath().toStdString());
        for (int i = 0; i < document->pageCount(); ++i) frames.push_back(pageFrame(*document, i));
        spots = signatureSpots(*document);
    } catch (const std::exception& failure) {
        tell(QCoreApplication::translate("SigningController", "The document cannot be signed: %1")
                 .arg(QString::fromUtf8(failure.what())),
             "signFailedBox");
        return;
    }
    PageView& view = window_.pageView();
    // A non-null placement_ is what placing() reports.
    placement_ = std::make_unique<SignPlacement>(view.layout(), std::move(frames), std::move(spots));
    dragging_ = false;
    // Mouse events are taken at the viewport and key events at the view, which gets focus below so
    // that Esc reaches the filter.
    view.viewport()->installEventFilter(this);
    view.installEventFilter(this);
    view.viewport()->setCursor(Qt::CrossCursor);
    view.setOverlay([this](QPainter& painter) { drawOverlay(painter); });
    view.setFocus();
    window_.statusBar()->showMessage(QCoreApplication::translate(
        "SigningController",
        "Drag a rectangle on a page for the signature or click an empty signature field; Esc cancels."));
}

void SigningController::stopPlacing() {
    // Safe to call when not placing: it then does nothing.
    if (!placing()) return;
    PageView& view = window_.pageView();
    view.viewport()->removeEventFilter(this);
    view.removeEventFilter(this);
    view.viewport()->unsetCursor();
    view.setOverlay({});
    placement_.reset();
    dragging_ = false;
    // Removes the placing instructions from the status bar.
    window_.statusBar()->clearMessage();
}

void SigningController::drawOverlay(QPainter& painter) const {
    if (!placement_) return;
    painter.save();
    // Keeps the one-pixel rectangle edges crisp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The empty fields a click signs.
    painter.setPen(QPen(QColor(0x20, 0x60, 0xC0), 1, Qt::DashLine));
    for (const QRectF& rect : placement_->emptyFieldRects()) {
        painter.fillRect(rect, QColor(0x20, 0x60, 0xC0, 0x30));
        painter.drawRect(rect);
    }
    if (dragging_) {
        // Normalized so a drag up or to the left still gives a positive width and height.
        const QRect band = QRect(from_, to_).normalized();
        painter.fillRect(band, QColor(0x30, 0x80, 0xE0, 0x40));
        painter.setPen(QPen(QColor(0x10, 0x50, 0xB0), 1));
        painter.drawRect(band);
    }
    painter.restore();
}

bool SigningController::eventFilter(QObject* watched, QEvent* event) {
    // Events pass through untouched when no placement is active.
    if (!placing()) return QObject::eventFilter(watched, event);
    PageView& view = window_.pageView();
    switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                stopPlacing();
                // Consumed so the view does not also handle Esc.
                return true;
            }
            break;
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Other buttons, and presses on the view rather than its viewport, pass through.
            if (watched != view.viewport() || mouse->button() != Qt::LeftButton) break;
            dragging_ = true;
            // Both ends start at the press point, converted with toColumn, and the same conversion
            // applies to every later point.
            from_ = to_ = view.toColumn(mouse->position().toPoint());
            view.viewport()->update();
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (watched != view.viewport() || !dragging_) break;
            to_ = view.toColumn(mouse->position().toPoint());
            view.viewport()->update();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A release with no press seen here, or from another button, passes through.
            if (watched != view.viewport() || !dragging_ || mouse->button() != Qt::LeftButton) break;
            to_ = view.toColumn(mouse->position().toPoint());
            finishGesture(to_);
            return true;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void SigningController::finishGesture(QPoint at) {
    dragging_ = false;
    window_.pageView().viewport()->update();
    // Example: a press at (100,100) and a release at (102,101) give a Manhattan length of 3, which
    // is a click; a release at (103,101) gives 4, which is a drag.
    const bool click = (at - from_).manhattanLength() < kClickDistance;
    Placement placement = click ? placement_->click(at) : placement_->drag(from_, at);
    if (!placement.ok()) {
        // A click beside the fields is no mistake worth a message.
        if (click && placement.problem == PlacementProblem::NoPage && placement.fieldName.empty()) return;
        tell(placementProblemText(placement.problem), "signPlacementBox");
        return;
    }
    // Placing ends before signing, so the filters and overlay are gone while the handler works.
    stopPlacing();
    sign(placement);
}

void SigningController::sign(const Placement& placement) {
    ViewerHost* viewerHost = window_.host();
    // Returns silently while busy, without a host or a loaded handler, or without an open file.
    if (busy_ || viewerHost == nullptr || viewerHost->host() == nullptr || window_.filePath().isEmpty()) return;
    host::Host& host = *viewerHost->host();
    SignJob job;
    job.openFile = window_.filePath().toStdString();
    // The stamp applies only when the window still shows the file it was taken from.
    if (openedPath_ == window_.filePath()) job.openedStamp = openedStamp_;
    if (!saveAs_.isEmpty()) job.saveAs = saveAs_.toStdString();
    job.placement = placement;
    // Recorded before signing, so the reopened file can show the same page.
    const int page = window_.pageView().currentPage();

    busy_ = true;
    // Disables both actions for the whole run.
    updateActions();
    SignResult result;
    {
        // The watch lives only as long as signDocument runs: its destructor runs a last event pass
        // and removes the dialog before the result is shown.
        ProgressWatch watch(host, &window_, progressDelay_);
        result = signDocument(host, job);
        // Read while the watch still exists.
        eventRounds_ = watch.rounds();
    }
    busy_ = false;
    // The save-as target is cleared whatever the outcome.
    saveAs_.clear();
    lastResult_ = result;
    switch (result.status) {
        case SignStatus::Cancelled:
            // A cancel shows no message.
            break;
        case SignStatus::Refused:
            tell(result.message, "signFailedBox");
            break;
        case SignStatus::Signed:
            // The signed file, either the open file or the save-as copy, replaces what this window
            // shows; if that open fails, no success message appears.
            if (window_.openFile(QString::fromStdString(result.signedFile.string()))) {
                window_.pageView().goToPage(page);
                window_.statusBar()->showMessage(
                    QCoreApplication::translate("SigningController", "The document was signed."), 5000);
            }
            break;
    }
    // Runs again after the open, so the actions reflect the window's new state.
    updateActions();
}

}  // namespace zv::viewer
