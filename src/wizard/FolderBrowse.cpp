#include "wizard/FolderBrowse.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace zv::wizard {

void browseFolder(QWidget* parent, QLineEdit& edit) {
    // A modal browser on the interface thread: its own event loop keeps the
    // page painting while it is open, and no second one can be started.
    const QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("Выберите директорию"),
                                                             edit.text().trimmed(), QFileDialog::ShowDirsOnly);
    if (!chosen.isEmpty()) edit.setText(QDir::toNativeSeparators(chosen));
}

}  // namespace zv::wizard
