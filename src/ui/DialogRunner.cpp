#include "ui/DialogRunner.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QWindow>
#include <memory>

#include "ui/DialogScript.h"

namespace zv::ui {

bool ensureApplication() {
    if (QCoreApplication::instance() != nullptr) return qobject_cast<QApplication*>(QCoreApplication::instance());
    static int argc = 1;
    static char name[] = "zvpdfui";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application;
    application = std::make_unique<QApplication>(argc, argv);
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
    const int result = dialog.exec();
    if (owner != nullptr && dialog.windowHandle() != nullptr) dialog.windowHandle()->setTransientParent(nullptr);
    return result;
}

}  // namespace zv::ui
