#pragma once

#include <QDialog>

#include "contracts/CoreDialogs.h"

class QLabel;
class QPushButton;

namespace zv::ui {

// The validation status of one signature: its icon and the core's text.
// Accepted only by "Signature Properties...".
class StatusDialog : public QDialog {
public:
    explicit StatusDialog(const dialogs::StatusRequest& request, QWidget* parent = nullptr);

    QPushButton* closeButton() const { return close_; }
    QPushButton* propertiesButton() const { return properties_; }
    QLabel* icon() const { return icon_; }
    QLabel* statusText() const { return text_; }

private:
    QPushButton* close_ = nullptr;
    QPushButton* properties_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
};

}  // namespace zv::ui
