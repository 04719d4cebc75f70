#pragma once

#include <QDialog>

#include "contracts/CoreDialogs.h"
#include "ui/PropertiesState.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zv::ui {

// The properties of one signature: its status, signer, time and the
// document's version. Ends with one of PropertiesState::Action; the
// "Show..." buttons open their viewers over it and never end it.
class PropertiesDialog : public QDialog {
public:
    explicit PropertiesDialog(dialogs::PropertiesRequest request, QWidget* parent = nullptr);

private:
    QLabel* bitmap(std::uint32_t iconId, int x, int y);
    QLabel* label(const QString& text, int x, int y, int width, int height);
    QLineEdit* field(const char* name, PropertiesState::Text text, int x, int y, int width);
    QPushButton* button(const char* name, const QString& text, int x, int y, int width);
    void showCertificate();
    void showTimestamp();

    PropertiesState state_;
};

}  // namespace zv::ui
