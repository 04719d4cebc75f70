/*
 * Builds a fixed-size PIN prompt in English or Russian and hands the typed PIN out only once the
 * dialog is accepted. showPinDialog runs the dialog and, on acceptance, calls takePin, which
 * empties the edit as it reads it. On any other result it empties the edit and returns nothing, so
 * no path leaves the typed text in the widget.
 */
#include "ui/PinDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "ui/CatalogueText.h"
#include "ui/DialogEntries.h"
#include "ui/DialogRunner.h"
#include "ui/DialogUnits.h"

namespace zv::ui {

namespace {

constexpr std::uint32_t kCancel = 201;

QString pinText(bool russian, const char16_t* english, const char16_t* inRussian) {
    return QString::fromUtf16(russian ? inRussian : english);
}

}  // namespace

PinDialog::PinDialog(const dialogs::PinRequest& request, QWidget* parent) : QDialog(parent) {
    // Only language 1 picks the Russian texts. Every other value, including unknown ones, falls
    // back to English, and the cancel caption is asked for in catalogue language 0 or 1 to match.
    const bool russian = request.language == 1;
    const DialogUnits du(font());
    setObjectName(QStringLiteral("pin"));
    setWindowTitle(pinText(russian, u"Key PIN", u"PIN-код ключа"));
    // Sizes are in dialog units: with an average letter width of 7 px and a height of 16 px, the
    // window is 385 by 168 px.
    setFixedSize(du.x(220), du.y(84));

    auto* prompt = new QLabel(
        pinText(russian, u"Enter the PIN of the key of the certificate:", u"Введите PIN-код ключа сертификата:"), this);
    prompt->setGeometry(du.rect(7, 7, 206, 10));
    auto* subject = new QLabel(QString::fromStdU16String(request.subject), this);
    subject->setObjectName(QStringLiteral("subject"));
    QFont bold = subject->font();
    bold.setBold(true);
    subject->setFont(bold);
    subject->setGeometry(du.rect(7, 19, 206, 10));
    subject->setTextFormat(Qt::PlainText);

    pin_ = new QLineEdit(this);
    pin_->setObjectName(QStringLiteral("pinEdit"));
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setGeometry(du.rect(7, 36, 206, 14));
    pin_->setFocus();

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    ok_->setGeometry(du.rect(109, 62, 50, 14));
    auto* cancel = new QPushButton(catalogueText(kCancel, russian ? 1 : 0), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    cancel->setGeometry(du.rect(163, 62, 50, 14));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::u16string PinDialog::takePin() {
    QString text = pin_->text();
    // The edit is cleared before the text is converted, so a second call returns an empty string.
    pin_->clear();
    std::u16string pin = text.toStdU16String();
    // The copy in our hands is overwritten; Qt's own buffers are out of reach.
    std::fill(text.begin(), text.end(), QChar(u'\0'));
    return pin;
}

std::optional<std::u16string> showPinDialog(const dialogs::PinRequest& request) {
    PinDialog dialog(request);
    if (runDialog(dialog, request.parent) != QDialog::Accepted) {
        dialog.pinEdit()->clear();
        return std::nullopt;
    }
    return dialog.takePin();
}

}  // namespace zv::ui
