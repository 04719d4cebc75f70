#pragma once

class QLineEdit;
class QWidget;

namespace zv::wizard {

// "Обзор...": the folder browser titled "Выберите директорию", folders only,
// opened on the folder in `edit`; a chosen folder replaces the edit's text,
// cancelling changes nothing.
void browseFolder(QWidget* parent, QLineEdit& edit);

}  // namespace zv::wizard
