/*
 * Exported entry point that shows the time-stamp service chooser in the system's UI language and
 * copies out the chosen address only on acceptance.
 */
#include "ui/SelectTspAddress.h"

#include <QMessageBox>
#include <exception>
#include <optional>

#include "ui/DialogRunner.h"
#include "ui/TspDialog.h"
#include "ui/TspServiceList.h"
#include "ui/TspStrings.h"

int SelectTSPAddress(QWidget* parent, QString& address) {
    using namespace zv::ui;
    if (!ensureApplication()) return 0;
    const UiLanguage language = systemUiLanguage();
    std::optional<TspDialog> dialog;
    // Loading the list or building the dialog may throw; any std::exception becomes an error box
    // and a 0 result.
    try {
        dialog.emplace(TspServiceList::load(), language, parent);
    } catch (const std::exception&) {
        QMessageBox::critical(parent, QString::fromStdU16String(tspText(TspText::Caption, language)),
                              QString::fromStdU16String(tspText(TspText::CannotCreate, language)));
        return 0;
    }
    if (runDialog(*dialog, 0) != QDialog::Accepted) return 0;
    address = dialog->chosenAddress();
    return 1;
}
