#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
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

// A check box or radio button whose text is longer than its place in the
// layout (another font) grows to the right instead of cutting the text.
inline void widenToTexts(QWidget* page) {
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QPushButton*>(button) != nullptr) continue;
        const int needed = button->sizeHint().width();
        if (button->width() < needed) button->resize(needed, button->height());
    }
}

// Programmatic checks emit no clicked(), so the views react to clicks only.
inline void showChecked(QAbstractButton* button, bool on) {
    if (button->isChecked() != on) button->setChecked(on);
}

}  // namespace zv::wizard
