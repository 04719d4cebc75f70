#include "ui/SelectTspAddress.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <memory>
#include <optional>

#include "ui/TspDialog.h"
#include "ui/TspServiceList.h"
#include "ui/TspStrings.h"

namespace {

// Callers such as the host have no Qt application of their own: the first
// dialog makes one on the calling thread and keeps it (with the arguments it
// points to) for the life of the process.
bool ensureApplication() {
    if (QCoreApplication::instance() != nullptr) return qobject_cast<QApplication*>(QCoreApplication::instance());
    static int argc = 1;
    static char name[] = "zvpdfui";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application;
    application = std::make_unique<QApplication>(argc, argv);
    return true;
}

}  // namespace

int SelectTSPAddress(QWidget* parent, QString& address) {
    using namespace zv::ui;
    if (!ensureApplication()) return 0;
    const UiLanguage language = systemUiLanguage();
    std::optional<TspDialog> dialog;
    try {
        dialog.emplace(TspServiceList::load(), language, parent);
    } catch (const std::exception&) {
        QMessageBox::critical(parent, QString::fromStdU16String(tspText(TspText::Caption, language)),
                              QString::fromStdU16String(tspText(TspText::CannotCreate, language)));
        return 0;
    }
    if (dialog->exec() != QDialog::Accepted) return 0;
    address = dialog->chosenAddress();
    return 1;
}
