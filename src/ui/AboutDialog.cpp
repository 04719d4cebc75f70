/*
 * Builds the About box at a fixed size, with its texts taken from the catalogue in the requested
 * language, a read-only version field and a Russian/English radio pair. The radio buttons update
 * an AboutChoice, and showAboutDialog runs the dialog and reports that choice only when the Close
 * button accepted it.
 */
#include "ui/AboutDialog.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/CatalogueText.h"
#include "ui/DialogEntries.h"
#include "ui/DialogRunner.h"
#include "ui/DialogUnits.h"

namespace zv::ui {

namespace {
// Catalogue message codes passed to catalogueText.
constexpr std::uint32_t kProductName = 1;
constexpr std::uint32_t kClose = 233;
constexpr std::uint32_t kVersion = 245;
constexpr std::uint32_t kLanguage = 248;
constexpr std::uint32_t kRussian = 249;
constexpr std::uint32_t kEnglish = 250;
}  // namespace

AboutDialog::AboutDialog(const dialogs::AboutRequest& request, QWidget* parent)
    : QDialog(parent), choice_(request.language) {
    const std::int32_t language = request.language;
    const DialogUnits du(font());
    setObjectName(QStringLiteral("about"));
    setWindowTitle(catalogueText(kProductName, language));
    setFixedSize(du.x(221), du.y(166));

    auto* name = new QLabel(catalogueText(kProductName, language), this);
    QFont big = name->font();
    big.setBold(true);
    // The product name is drawn bold at 1.6 times the dialog font's size.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    name->setFont(big);
    name->setGeometry(du.rect(12, 44, 200, 20));

    auto* versionLabel = new QLabel(catalogueText(kVersion, language), this);
    versionLabel->setGeometry(du.rect(12, 23, 87, 8));
    version_ = new QLineEdit(QString::fromStdU16String(request.version), this);
    version_->setObjectName(QStringLiteral("version"));
    version_->setReadOnly(true);
    version_->setGeometry(du.rect(102, 21, 63, 12));

    auto* group = new QGroupBox(catalogueText(kLanguage, language), this);
    group->setGeometry(du.rect(7, 92, 205, 46));
    russian_ = new QRadioButton(catalogueText(kRussian, language), this);
    russian_->setObjectName(QStringLiteral("russian"));
    russian_->setGeometry(du.rect(15, 106, 100, 10));
    english_ = new QRadioButton(catalogueText(kEnglish, language), this);
    english_->setObjectName(QStringLiteral("english"));
    english_->setGeometry(du.rect(15, 119, 100, 10));
    (choice_.russian() ? russian_ : english_)->setChecked(true);
    // Only Russian's toggle is connected: both radio buttons share this parent and are
    // auto-exclusive, so checking English unchecks Russian, and that toggle arrives here as false.
    connect(russian_, &QRadioButton::toggled, this, [this](bool on) { choice_.choose(on); });

    close_ = new QPushButton(catalogueText(kClose, language), this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setGeometry(du.rect(162, 144, 50, 16));
    close_->setDefault(true);
    // Only Close accepts the dialog; closing it any other way leaves it rejected, and the choice
    // is dropped.
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
}

dialogs::AboutResult showAboutDialog(const dialogs::AboutRequest& request) {
    AboutDialog dialog(request);
    // Any result other than Accepted gives nullopt, so the caller keeps the language it already
    // has.
    if (runDialog(dialog, request.parent) != QDialog::Accepted) return std::nullopt;
    return dialog.choice().chosenLanguage();
}

}  // namespace zv::ui
