#pragma once

#include <QDialog>
#include <cstdint>

#include "contracts/CoreDialogs.h"

class QRadioButton;
class QPushButton;
class QLineEdit;

namespace zv::ui {

// The About box's logic: the radio choice starts from the language in
// force; only the close button turns it into a new language index.
class AboutChoice {
public:
    explicit AboutChoice(std::int32_t language) : russian_(language == 1) {}

    bool russian() const { return russian_; }
    void choose(bool russian) { russian_ = russian; }
    // The index chosen when the close button ends the dialog.
    std::int32_t chosenLanguage() const { return russian_ ? 1 : 0; }

private:
    bool russian_;
};

class AboutDialog : public QDialog {
public:
    AboutDialog(const dialogs::AboutRequest& request, QWidget* parent = nullptr);

    const AboutChoice& choice() const { return choice_; }
    QRadioButton* russianButton() const { return russian_; }
    QRadioButton* englishButton() const { return english_; }
    QPushButton* closeButton() const { return close_; }
    QLineEdit* versionEdit() const { return version_; }

private:
    AboutChoice choice_;
    QRadioButton* russian_ = nullptr;
    QRadioButton* english_ = nullptr;
    QPushButton* close_ = nullptr;
    QLineEdit* version_ = nullptr;
};

}  // namespace zv::ui
