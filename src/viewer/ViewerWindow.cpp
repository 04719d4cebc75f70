/*
 * Main window that shows one PDF at a time in a PageView, with File, View, Signatures and Help
 * menus and a status bar for page and zoom. updateState alone brings the title, the enabled
 * actions, the status labels and the signing actions in line with what is open. Scrolling, view
 * actions, opening and closing all end in updateState. The signing controller and signature
 * support are made with the Signatures menu and told of each open and close. The host is set
 * later, which refills Help and retranslates the window.
 */
#include "viewer/ViewerWindow.h"

#include <poppler-qt6.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>

#include "viewer/OpenDocument.h"
#include "viewer/PageView.h"
#include "viewer/SignatureSupport.h"
#include "viewer/SigningController.h"
#include "viewer/ViewerHelp.h"
#include "viewer/ViewerHost.h"
#include "viewer/ViewerTexts.h"
#include "viewer/ViewerTranslations.h"

namespace zv::viewer {
namespace {

// The recent list stores UTF-16 strings, while the window works with QString paths.
std::u16string toU16(const QString& text) { return text.toStdU16String(); }

}  // namespace

// recent_ is loaded in the initializer, before createMenus fills the recent submenu from it.
ViewerWindow::ViewerWindow(QWidget* parent) : QMainWindow(parent), recent_(loadRecentFiles()) {
    setObjectName(QStringLiteral("viewerWindow"));
    setAcceptDrops(true);
    view_ = new PageView(this);
    view_->setObjectName(QStringLiteral("pageView"));
    setCentralWidget(view_);

    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pageStatus"));
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setObjectName(QStringLiteral("zoomStatus"));
    // Wide enough for "0000%", so the label does not resize as the zoom changes.
    zoomLabel_->setMinimumWidth(zoomLabel_->fontMetrics().horizontalAdvance(QStringLiteral("0000%")));
    zoomLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->addPermanentWidget(pageLabel_);
    statusBar()->addPermanentWidget(zoomLabel_);

    // Scrolling, resizing and zooming all move the scroll bar or its range.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateState(); });
    // A resize or zoom can change the range without moving the value, so both signals refresh the
    // state.
    connect(view_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateState(); });

    // Menus appear on the bar in call order: File and View, then Signatures, then Help.
    createMenus();
    createSignatureMenu();
    createHelpMenu();
    resize(900, 700);
    // Every member updateState touches exists by now. With nothing open, the document actions
    // start disabled.
    updateState();
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::createMenus() {
    // Texts are set through setTranslatedText, so retranslate() can set them again.
    auto text = [](QAction* action, const char* source) {
        setTranslatedText(*action, "ViewerWindow", source);
        return action;
    };
    // Menus and actions are made with empty text; the text lambda sets the translated text and
    // keeps its source.
    QMenu* file = menuBar()->addMenu(QString());
    file->setObjectName(QStringLiteral("fileMenu"));
    text(file->menuAction(), QT_TRANSLATE_NOOP("ViewerWindow", "&File"));
    QAction* open =
        text(file->addAction(QString(), this, [this] { chooseFile(); }), QT_TRANSLATE_NOOP("ViewerWindow", "&Open..."));
    open->setObjectName(QStringLiteral("openAction"));
    open->setShortcut(QKeySequence::Open);
    recentMenu_ = file->addMenu(QString());
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    text(recentMenu_->menuAction(), QT_TRANSLATE_NOOP("ViewerWindow", "&Recent files"));
    closeAction_ =
        text(file->addAction(QString(), this, [this] { closeFile(); }), QT_TRANSLATE_NOOP("ViewerWindow", "&Close"));
    closeAction_->setObjectName(QStringLiteral("closeAction"));
    closeAction_->setShortcut(QKeySequence::Close);
    file->addSeparator();
    QAction* quit =
        text(file->addAction(QString(), this, [this] { close(); }), QT_TRANSLATE_NOOP("ViewerWindow", "&Quit"));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence::Quit);

    QMenu* view = menuBar()->addMenu(QString());
    view->setObjectName(QStringLiteral("viewMenu"));
    text(view->menuAction(), QT_TRANSLATE_NOOP("ViewerWindow", "&View"));
    // Each View action runs its step on the page view, then refreshes the state. It is listed in
    // documentActions_ so that it is enabled only while a document is open.
    auto add = [&](const char* name, const char* source, const QKeySequence& keys, auto act) {
        QAction* action = text(view->addAction(QString(), this,
                                               [this, act] {
                                                   act(*view_);
                                                   updateState();
                                               }),
                               source);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        documentActions_.append(action);
    };
    add("fitWidthAction", QT_TRANSLATE_NOOP("ViewerWindow", "Fit &width"), QKeySequence(Qt::CTRL | Qt::Key_2),
        [](PageView& v) { v.setFitWidth(); });
    add("fitPageAction", QT_TRANSLATE_NOOP("ViewerWindow", "Fit &page"), QKeySequence(Qt::CTRL | Qt::Key_1),
        [](PageView& v) { v.setFitPage(); });
    view->addSeparator();
    add("zoomInAction", QT_TRANSLATE_NOOP("ViewerWindow", "Zoom &in"), QKeySequence::ZoomIn,
        [](PageView& v) { v.zoomIn(); });
    add("zoomOutAction", QT_TRANSLATE_NOOP("ViewerWindow", "Zoom &out"), QKeySequence::ZoomOut,
        [](PageView& v) { v.zoomOut(); });
    view->addSeparator();
    add("nextPageAction", QT_TRANSLATE_NOOP("ViewerWindow", "&Next page"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
        [](PageView& v) { v.goToPage(v.currentPage() + 1); });
    add("previousPageAction", QT_TRANSLATE_NOOP("ViewerWindow", "P&revious page"),
        QKeySequence(Qt::CTRL | Qt::Key_PageUp), [](PageView& v) { v.goToPage(v.currentPage() - 1); });
    updateRecentMenu();
}

void ViewerWindow::createHelpMenu() {
    helpMenu_ = menuBar()->addMenu(QString());
    helpMenu_->setObjectName(QStringLiteral("helpMenu"));
    setTranslatedText(*helpMenu_->menuAction(), "ViewerWindow", QT_TRANSLATE_NOOP("ViewerWindow", "&Help"));
    // host_ is still null here, so the menu holds only the viewer's own About entry until setHost.
    fillHelpMenu(*helpMenu_, host_, *this);
}

void ViewerWindow::setHost(ViewerHost* host) {
    host_ = host;
    // Refills Help with the new host's plug-in entries. Retranslating then lets the status bar
    // report a host that is not ready.
    fillHelpMenu(*helpMenu_, host_, *this);
    retranslate();
}

void ViewerWindow::retranslate() {
    retranslateTexts(*this);
    if (signatures_) signatures_->retranslate();
    // Without a host the window is a plain viewer, and says nothing of signing.
    if (host_ != nullptr && !host_->ready()) statusBar()->showMessage(signingUnavailableText(host_));
    updateState();
}

void ViewerWindow::changeEvent(QEvent* event) {
    // Qt sends this after translators are installed or removed. The base handler still runs
    // afterwards.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QMainWindow::changeEvent(event);
}

void ViewerWindow::chooseFile() {
    // The dialog starts in the open document's folder, or at its default place when nothing is
    // open.
    const QString start = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
    const QString path =
        QFileDialog::getOpenFileName(this, QCoreApplication::translate("ViewerWindow", "Open"), start,
                                     QCoreApplication::translate("ViewerWindow", "PDF documents (*.pdf)"));
    if (!path.isEmpty()) openFile(path);
}

bool ViewerWindow::openFile(const QString& path) {
    OpenResult result = openDocument(path);
    if (result.failure != OpenFailure::None) {
        // A recent file gone since is taken off the list; the shown one stays.
        if (result.failure == OpenFailure::Missing) {
            // Removed under its absolute path, the same form successful opens are added with.
            recent_.remove(toU16(QFileInfo(path).absoluteFilePath()));
            saveRecentFiles(recent_);
            updateRecentMenu();
        }
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Zarvena PDF"), openFailureText(result.failure, path),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("openFailedBox"));
        box.exec();
        return false;
    }
    // Stored as an absolute path, so the title and the recent list do not depend on the working
    // directory.
    path_ = QFileInfo(path).absoluteFilePath();
    view_->setDocument(std::move(result.document));
    // The view already holds the new document when signing and signature support hear of the path.
    if (signing_ != nullptr) signing_->noteOpened(path_);
    // Added and saved at once, so the user's hive always holds the list after each open.
    recent_.add(toU16(path_));
    saveRecentFiles(recent_);
    updateRecentMenu();
    updateState();
    signatures_->opened(path_);
    return true;
}

void ViewerWindow::closeFile() {
    // The recent list is left as it is; the signed-version flag is not reset here either.
    path_.clear();
    view_->setDocument(nullptr);
    updateState();
    signatures_->closed();
}

void ViewerWindow::createSignatureMenu() {
    signatureMenu_ = menuBar()->addMenu(QString());
    signatureMenu_->setObjectName(QStringLiteral("signatureMenu"));
    setTranslatedText(*signatureMenu_->menuAction(), "SignatureSupport",
                      QT_TRANSLATE_NOOP("SignatureSupport", "&Signatures"));
    // The signing actions go in first, then a separator. SignatureSupport is made after them.
    signing_ = new SigningController(*this);
    signing_->addActions(*signatureMenu_);
    signatureMenu_->addSeparator();
    signatures_ = std::make_unique<SignatureSupport>(*this);
}

void ViewerWindow::markSignedVersion() {
    // Nothing here clears the flag, so the title keeps its prefix for the life of the window.
    signedVersion_ = true;
    updateState();
}

QString ViewerWindow::pageText() const { return pageLabel_->text(); }

QString ViewerWindow::zoomText() const { return zoomLabel_->text(); }

void ViewerWindow::updateRecentMenu() {
    // Rebuilt from scratch on each call. Entries are numbered from 1 and the accelerator is number
    // % 10, so the tenth entry gets &0.
    recentMenu_->clear();
    int number = 1;
    for (const std::u16string& stored : recent_.paths()) {
        const QString path = QString::fromStdU16String(stored);
        // The number is the accelerator; the folder tells same-named files apart.
        const QString text = QStringLiteral("&%1 %2").arg(number % 10).arg(QDir::toNativeSeparators(path));
        QAction* action = recentMenu_->addAction(text, this, [this, path] { openFile(path); });
        action->setObjectName(QStringLiteral("recentFile%1").arg(number));
        ++number;
    }
    // Disabled when the list is empty, so the empty submenu cannot open.
    recentMenu_->setEnabled(!recent_.empty());
}

void ViewerWindow::updateState() {
    const bool open = view_->document() != nullptr;
    const QString title = windowTitleFor(path_);
    // A signed-version window gets the translated prefix before the usual title, for example
    // "[signed version] a.pdf — " followed by the program name.
    setWindowTitle(signedVersion_ ? QCoreApplication::translate("SignatureSupport", "[signed version] %1").arg(title)
                                  : title);
    closeAction_->setEnabled(open);
    for (QAction* action : documentActions_) action->setEnabled(open);
    // Both labels are cleared when no document is open.
    pageLabel_->setText(open ? pageStatus(view_->currentPage(), view_->layout().pageCount()) : QString());
    zoomLabel_->setText(open ? zoomStatus(view_->layout().zoom()) : QString());
    // Checked against null because the constructor's scroll bar connections may fire before
    // createSignatureMenu has run.
    if (signing_ != nullptr) signing_->updateActions();
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Accepted only when droppedPdf finds one local .pdf, so any other drop is refused at the
    // cursor.
    if (event->mimeData() != nullptr && !droppedPdf(*event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ViewerWindow::dropEvent(QDropEvent* event) {
    // Checked again on drop. A file that then fails to open shows openFile's own warning box.
    const QString path = event->mimeData() != nullptr ? droppedPdf(*event->mimeData()) : QString();
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    openFile(path);
}

}  // namespace zv::viewer
