#pragma once

#include <QDialog>

#include "wizard/AdditionalSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zv::wizard {

// "Дополнительные настройки": the log, error and (verifying) success
// folders and the two flags of the folders page. The caller reads the
// values back from `settings` however the dialog closed.
class AdditionalSettingsDialog : public QDialog {
public:
    AdditionalSettingsDialog(AdditionalSettings& settings, QWidget* parent);

    QLineEdit* logFolder() const { return log_; }
    QLineEdit* errorFolder() const { return error_; }
    QLineEdit* successFolder() const { return success_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QCheckBox* overwriteBox() const { return overwrite_; }
    QCheckBox* ignoreErrorsBox() const { return ignoreErrors_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    AdditionalValues read() const;

    AdditionalSettings& settings_;
    QLineEdit* log_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QLineEdit* error_ = nullptr;
    QLineEdit* success_ = nullptr;
    QCheckBox* overwrite_ = nullptr;
    QCheckBox* ignoreErrors_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace zv::wizard
