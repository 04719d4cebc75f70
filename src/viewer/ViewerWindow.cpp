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
#include "viewer/SigningController.h"
#include "viewer/ViewerTexts.h"

namespace zv::viewer {
namespace {

std::u16string toU16(const QString& text) { return text.toStdU16String(); }

}  // namespace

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
    zoomLabel_->setMinimumWidth(zoomLabel_->fontMetrics().horizontalAdvance(QStringLiteral("0000%")));
    zoomLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->addPermanentWidget(pageLabel_);
    statusBar()->addPermanentWidget(zoomLabel_);

    // Scrolling, resizing and zooming all move the scroll bar or its range.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateState(); });
    connect(view_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateState(); });

    createMenus();
    createSignatureMenu();
    resize(900, 700);
    updateState();
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::createMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open..."), this, [this] { chooseFile(); });
    open->setObjectName(QStringLiteral("openAction"));
    open->setShortcut(QKeySequence::Open);
    recentMenu_ = file->addMenu(QStringLiteral("&Recent files"));
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    closeAction_ = file->addAction(QStringLiteral("&Close"), this, [this] { closeFile(); });
    closeAction_->setObjectName(QStringLiteral("closeAction"));
    closeAction_->setShortcut(QKeySequence::Close);
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("&Quit"), this, [this] { close(); });
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence::Quit);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    auto add = [&](const char* name, const QString& text, const QKeySequence& keys, auto act) {
        QAction* action = view->addAction(text, this, [this, act] {
            act(*view_);
            updateState();
        });
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        documentActions_.append(action);
    };
    add("fitWidthAction", QStringLiteral("Fit &width"), QKeySequence(Qt::CTRL | Qt::Key_2),
        [](PageView& v) { v.setFitWidth(); });
    add("fitPageAction", QStringLiteral("Fit &page"), QKeySequence(Qt::CTRL | Qt::Key_1),
        [](PageView& v) { v.setFitPage(); });
    view->addSeparator();
    add("zoomInAction", QStringLiteral("Zoom &in"), QKeySequence::ZoomIn, [](PageView& v) { v.zoomIn(); });
    add("zoomOutAction", QStringLiteral("Zoom &out"), QKeySequence::ZoomOut, [](PageView& v) { v.zoomOut(); });
    view->addSeparator();
    add("nextPageAction", QStringLiteral("&Next page"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
        [](PageView& v) { v.goToPage(v.currentPage() + 1); });
    add("previousPageAction", QStringLiteral("P&revious page"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
        [](PageView& v) { v.goToPage(v.currentPage() - 1); });
    updateRecentMenu();
}

void ViewerWindow::createSignatureMenu() {
    QMenu* menu = menuBar()->addMenu(QCoreApplication::translate("ViewerWindow", "&Signatures"));
    menu->setObjectName(QStringLiteral("signatureMenu"));
    signing_ = new SigningController(*this);
    signing_->addActions(*menu);
}

void ViewerWindow::chooseFile() {
    const QString start = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open"), start, QStringLiteral("PDF (*.pdf)"));
    if (!path.isEmpty()) openFile(path);
}

bool ViewerWindow::openFile(const QString& path) {
    OpenResult result = openDocument(path);
    if (result.failure != OpenFailure::None) {
        // A recent file gone since is taken off the list; the shown one stays.
        if (result.failure == OpenFailure::Missing) {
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
    path_ = QFileInfo(path).absoluteFilePath();
    view_->setDocument(std::move(result.document));
    if (signing_ != nullptr) signing_->noteOpened(path_);
    recent_.add(toU16(path_));
    saveRecentFiles(recent_);
    updateRecentMenu();
    updateState();
    return true;
}

void ViewerWindow::closeFile() {
    path_.clear();
    view_->setDocument(nullptr);
    updateState();
}

QString ViewerWindow::pageText() const { return pageLabel_->text(); }

QString ViewerWindow::zoomText() const { return zoomLabel_->text(); }

void ViewerWindow::updateRecentMenu() {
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
    recentMenu_->setEnabled(!recent_.empty());
}

void ViewerWindow::updateState() {
    const bool open = view_->document() != nullptr;
    setWindowTitle(windowTitleFor(path_));
    closeAction_->setEnabled(open);
    for (QAction* action : documentActions_) action->setEnabled(open);
    pageLabel_->setText(open ? pageStatus(view_->currentPage(), view_->layout().pageCount()) : QString());
    zoomLabel_->setText(open ? zoomStatus(view_->layout().zoom()) : QString());
    if (signing_ != nullptr) signing_->updateActions();
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() != nullptr && !droppedPdf(*event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ViewerWindow::dropEvent(QDropEvent* event) {
    const QString path = event->mimeData() != nullptr ? droppedPdf(*event->mimeData()) : QString();
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    openFile(path);
}

}  // namespace zv::viewer
