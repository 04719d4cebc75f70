#include <QMessageBox>
#include <QPushButton>

#include "messages/MessageCatalogue.h"
#include "ui/DialogRunner.h"
#include "ui/Viewers.h"

namespace zv::ui {

void showErrorReport(const dialogs::ErrorReport& error, std::int32_t language, QWidget* parent) {
    const QString text =
        QString::fromStdU16String(messages::errorReport(error.messageCode, error.systemError, language));
    // The product's name as the caption in both languages, as every report of the product has it.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Zarvena PDF"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("errorReport"));
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setObjectName(QStringLiteral("ok"));
    runDialog(box, 0);
}

}  // namespace zv::ui
