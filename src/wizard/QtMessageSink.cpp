/*
 * Implements the wizard's MessageSink with modal QMessageBoxes. Each box carries the wizard
 * caption, the message's text shown as plain text, an icon mapped from the message's kind and
 * object names for the box and its buttons. Every box is run through ui::runDialog, with parent_
 * as its owner.
 */
#include "wizard/QtMessageSink.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/DialogRunner.h"

namespace zv::wizard {
namespace {

// Maps the three message icons. The return after the switch covers any value outside the enum.
QMessageBox::Icon iconOf(Message::Icon icon) {
    switch (icon) {
        case Message::Icon::Warning:
            return QMessageBox::Warning;
        case Message::Icon::Question:
            return QMessageBox::Question;
        case Message::Icon::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::Critical;
}

}  // namespace

// Informational message with only an "ok" button; the result is ignored.
void QtMessageSink::show(const Message& message) {
    QMessageBox box(iconOf(message.icon), QString::fromStdU16String(kWizardCaption),
                    QString::fromStdU16String(message.text), QMessageBox::Ok, parent_);
    box.setObjectName(QStringLiteral("wizardMessage"));
    // Plain text keeps any markup-like characters in the message from being rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setObjectName(QStringLiteral("ok"));
    ui::runDialog(box, 0);
}

// Returns true only for the Yes result; No, or any other way of closing the box, yields false.
bool QtMessageSink::ask(const Message& message) {
    QMessageBox box(iconOf(message.icon), QString::fromStdU16String(kWizardCaption),
                    QString::fromStdU16String(message.text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.setObjectName(QStringLiteral("wizardMessage"));
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setObjectName(QStringLiteral("yes"));
    // Default button captions are replaced by Russian "Да"/"Нет".
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setObjectName(QStringLiteral("no"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    return ui::runDialog(box, 0) == QMessageBox::Yes;
}

}  // namespace zv::wizard
