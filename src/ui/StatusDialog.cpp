/*
 * Shows one signature's status icon and text with two buttons. showStatusDialog turns the outcome
 * into a boolean that is true only when the properties button accepted the dialog.
 */
#include "ui/StatusDialog.h"

#include <QLabel>
#include <QPushButton>

#include "ui/CatalogueText.h"
#include "ui/DialogEntries.h"
#include "ui/DialogRunner.h"
#include "ui/DialogUnits.h"
#include "ui/StatusIcons.h"

namespace zv::ui {

namespace {
constexpr std::uint32_t kCaption = 210;
constexpr std::uint32_t kProperties = 215;
constexpr std::uint32_t kClose = 233;
}  // namespace

StatusDialog::StatusDialog(const dialogs::StatusRequest& request, QWidget* parent) : QDialog(parent) {
    const std::int32_t language = request.language;
    const DialogUnits du(font());
    setObjectName(QStringLiteral("validationStatus"));
    setWindowTitle(catalogueText(kCaption, language));
    // Sizes are in dialog units: with a 7 px letter width and a 16 px height, the window is 565 by
    // 216 px.
    setFixedSize(du.x(323), du.y(108));

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("icon"));
    icon_->setPixmap(statusIcon(request.iconId));
    icon_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    icon_->setGeometry(du.rect(12, 12, 24, 22));

    text_ = new QLabel(QString::fromStdU16String(request.statusText), this);
    text_->setObjectName(QStringLiteral("statusText"));
    text_->setTextFormat(Qt::PlainText);
    // Plain text and word wrap let the core's status text run over several lines of its 75-unit
    // box without being read as markup.
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setGeometry(du.rect(42, 6, 274, 75));

    // The catalogue names the properties window; its button opens it.
    properties_ = new QPushButton(catalogueText(kProperties, language) + QStringLiteral("..."), this);
    properties_->setObjectName(QStringLiteral("properties"));
    // As the default button it takes Enter, so pressing Enter opens the properties.
    properties_->setDefault(true);
    properties_->setGeometry(du.rect(174, 90, 90, 14));
    close_ = new QPushButton(catalogueText(kClose, language), this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setGeometry(du.rect(270, 90, 50, 14));

    connect(properties_, &QPushButton::clicked, this, &QDialog::accept);
    // Close, Escape and the window's close button all reject, which makes showStatusDialog return
    // false.
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

bool showStatusDialog(const dialogs::StatusRequest& request) {
    StatusDialog dialog(request);
    return runDialog(dialog, request.parent) == QDialog::Accepted;
}

}  // namespace zv::ui
