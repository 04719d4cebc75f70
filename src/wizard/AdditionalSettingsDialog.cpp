/*
 * Builds the additional-settings window and binds it to an AdditionalSettings that holds the rules
 * and the values. The constructor lays out three folder rows through one lambda, hides the success
 * row unless successShown() is true, and fills every control from settings.values(). "ОК" passes
 * read() to settings.accept() and closes only when that returns true. "Отмена" rejects without
 * touching the settings. The settings are held by reference and must outlive the dialog.
 */
#include "wizard/AdditionalSettingsDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/DialogUnits.h"
#include "wizard/FolderBrowse.h"

namespace zv::wizard {
namespace {

QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

AdditionalSettingsDialog::AdditionalSettingsDialog(AdditionalSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("additionalSettings"));
    setWindowTitle(QStringLiteral("Дополнительные настройки"));
    // Every size and position below is given in dialog units and converted through this dialog's
    // font.
    const ui::DialogUnits du(font());
    setFixedSize(du.x(316), du.y(183));

    struct Row {
        QLabel* label;
        QLineEdit* edit;
        QPushButton* browse;
    };
    // Makes one folder row: a caption at `top`, the edit 10 units lower and a browse button to its
    // right. The object names come from `name`: "log" gives logLabel, logFolder and browseLog.
    const auto row = [&](const QString& name, const QString& text, int top) {
        Row made{new QLabel(text, this), new QLineEdit(this), new QPushButton(QStringLiteral("Обзор..."), this)};
        made.label->setObjectName(name + QStringLiteral("Label"));
        made.label->setGeometry(du.rect(7, top, 302, 8));
        made.edit->setObjectName(name + QStringLiteral("Folder"));
        made.edit->setGeometry(du.rect(7, top + 10, 242, 14));
        made.browse->setObjectName(QStringLiteral("browse") + name.at(0).toUpper() + name.mid(1));
        made.browse->setGeometry(du.rect(254, top + 10, 55, 14));
        // Only "ОК" is the default button, so Enter in an edit presses "ОК" rather than a browse
        // button.
        made.browse->setAutoDefault(false);
        QLineEdit* edit = made.edit;
        // The lambda captures the edit pointer, not the row, so each browse button works on its
        // own row's edit after the Row value is gone.
        connect(made.browse, &QPushButton::clicked, this, [this, edit] { browseFolder(this, *edit); });
        return made;
    };
    const Row logRow = row(QStringLiteral("log"), QStringLiteral("Директория для журнальных файлов:"), 7);
    const Row errorRow = row(QStringLiteral("error"), qt(settings_.errorLabel()), 39);
    const Row successRow =
        row(QStringLiteral("success"), QStringLiteral("Директория для документов c правильной подписью:"), 71);
    log_ = logRow.edit;
    errorLabel_ = errorRow.label;
    error_ = errorRow.edit;
    success_ = successRow.edit;
    // The success row is always built, so success_ is never null. In Sign mode it is only hidden.
    for (QWidget* widget : {static_cast<QWidget*>(successRow.label), static_cast<QWidget*>(successRow.edit),
                            static_cast<QWidget*>(successRow.browse)})
        widget->setVisible(settings_.successShown());

    overwrite_ = new QCheckBox(QStringLiteral(" Перезаписывать файлы с одинаковыми именами"), this);
    overwrite_->setObjectName(QStringLiteral("overwrite"));
    overwrite_->setGeometry(du.rect(7, 104, 302, 10));
    ignoreErrors_ = new QCheckBox(QStringLiteral(" Продолжать работу при возникновении ошибок"), this);
    ignoreErrors_->setObjectName(QStringLiteral("ignoreErrors"));
    ignoreErrors_->setGeometry(du.rect(7, 119, 302, 10));

    ok_ = new QPushButton(QStringLiteral("ОК"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setGeometry(du.rect(204, 162, 50, 14));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setGeometry(du.rect(259, 162, 50, 14));
    cancel_->setAutoDefault(false);

    // These are the values the dialog opened with, because accept() has not run yet.
    const AdditionalValues& values = settings_.values();
    log_->setText(qt(values.log));
    error_->setText(qt(values.error));
    success_->setText(qt(values.success));
    overwrite_->setChecked(values.overwrite);
    ignoreErrors_->setChecked(values.ignoreErrors);

    // A false accept() still keeps the read values in settings_, and the dialog stays open so the
    // folder can be corrected. Only true closes it through QDialog::accept().
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (settings_.accept(read())) accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Builds a fresh value set from the controls alone. Nothing is written to settings_ here.
AdditionalValues AdditionalSettingsDialog::read() const {
    AdditionalValues values;
    values.log = log_->text().toStdU16String();
    values.error = error_->text().toStdU16String();
    // A hidden row keeps what the dialog opened with.
    values.success = settings_.successShown() ? success_->text().toStdU16String() : settings_.values().success;
    values.overwrite = overwrite_->isChecked();
    values.ignoreErrors = ignoreErrors_->isChecked();
    return values;
}

}  // namespace zv::wizard
