#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <string>

namespace zv::wizard {

inline QString qtText(const std::u16string& text) { return QString::fromStdU16String(text); }

// Mirrors a logic value into an edit without disturbing the user's cursor
// when the text is already there.
inline void showText(QLineEdit* edit, const std::u16string& text) {
    const QString wanted = qtText(text);
    if (edit->text() != wanted) edit->setText(wanted);
}

// Programmatic checks emit no clicked(), so the views react to clicks only.
inline void showChecked(QAbstractButton* button, bool on) {
    if (button->isChecked() != on) button->setChecked(on);
}

}  // namespace zv::wizard
