#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "contracts/CoreDialogs.h"

class QLineEdit;
class QPushButton;

namespace zv::ui {

// Asks for a key's PIN. The typed text leaves the dialog only through
// takePin(), which clears the edit.
class PinDialog : public QDialog {
public:
    PinDialog(const dialogs::PinRequest& request, QWidget* parent = nullptr);

    std::u16string takePin();

    QLineEdit* pinEdit() const { return pin_; }
    QPushButton* okButton() const { return ok_; }

private:
    QLineEdit* pin_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace zv::ui
