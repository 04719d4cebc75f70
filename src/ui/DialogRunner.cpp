#include "ui/DialogRunner.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <memory>

#include "ui/DialogScript.h"

namespace zv::ui {

bool ensureApplication() {
    if (QCoreApplication::instance() != nullptr) return qobject_cast<QApplication*>(QCoreApplication::instance());
    static int argc = 1;
    static char name[] = "zvpdfui";
    static char* argv[] = {name, nullptr};
    // Made in place: its destructor is then registered after the toolkit's
    // own globals that it creates, so it runs before they are gone.
    static QApplication application(argc, argv);
    return true;
}

int runDialog(QDialog& dialog, std::uintptr_t parent) {
    startScriptFromEnvironment();
    // Only a windowing system with foreign windows can own ours; elsewhere
    // (offscreen, tests) the dialog stands alone.
    std::unique_ptr<QWindow> owner;
    if (parent != 0 && dialog.parentWidget() == nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) {
        owner.reset(QWindow::fromWinId(static_cast<WId>(parent)));
        if (owner != nullptr) {
            dialog.winId();  // makes the native window the owner is set on
            dialog.windowHandle()->setTransientParent(owner.get());
        }
    }
    // A window of ours holding the mouse would keep it from the dialog.
    const QPointer<QWidget> grabber = QWidget::mouseGrabber();
    if (grabber != nullptr) grabber->releaseMouse();
    const int result = dialog.exec();
    if (grabber != nullptr) grabber->grabMouse();
    if (owner != nullptr && dialog.windowHandle() != nullptr) dialog.windowHandle()->setTransientParent(nullptr);
    return result;
}

}  // namespace zv::ui
