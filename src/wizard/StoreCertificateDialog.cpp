/*
 * Builds the certificate-picking dialog over a StoreCertificateList. The list's rows fill a tree
 * view, with an extra "Токен" column when onTokens is true, and the view's current item is
 * mirrored into the list through select. OK and View are enabled only while the list has a
 * selection. The caller reads the result from the dialog's return code and from the list's
 * selection; "Из файла..." ends with kFromFile when offerFile is set.
 */
#include "wizard/StoreCertificateDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <utility>

#include "ui/DialogUnits.h"
#include "wizard/CertificateActions.h"

namespace zv::wizard {
namespace {

QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

StoreCertificateDialog::StoreCertificateDialog(StoreCertificateList& list, QWidget* parent, bool offerFile)
    : QDialog(parent), list_(list) {
    setObjectName(QStringLiteral("storeCertificateDialog"));
    setWindowTitle(list_.onTokens() ? QStringLiteral("Выбор сертификата на токене")
                                    : QStringLiteral("Выбор сертификата"));
    const ui::DialogUnits du(font());
    setFixedSize(du.x(300), du.y(170));

    auto* prompt = new QLabel(
        list_.onTokens() ? QStringLiteral("Выберите сертификат на токене:") : QStringLiteral("Выберите сертификат:"),
        this);
    prompt->setGeometry(du.rect(7, 7, 286, 8));

    view_ = new QTreeWidget(this);
    view_->setObjectName(QStringLiteral("certificateList"));
    view_->setGeometry(du.rect(7, 18, 286, 122));
    QStringList headers{QStringLiteral("Кому выдан"), QStringLiteral("Кем выдан"), QStringLiteral("Действителен по")};
    // The token column goes at index 1; the row texts below are inserted at the same index so each
    // text stays under its header.
    if (list_.onTokens()) headers.insert(1, QStringLiteral("Токен"));
    view_->setColumnCount(static_cast<int>(headers.size()));
    view_->setHeaderLabels(headers);
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setAllColumnsShowFocus(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (list_.onTokens()) {
        // Widths for the first three of the four columns; the last one stretches.
        for (const auto& [column, width] : {std::pair{0, 80}, std::pair{1, 58}, std::pair{2, 70}})
            view_->setColumnWidth(column, du.x(width));
    } else {
        view_->setColumnWidth(0, du.x(105));
        view_->setColumnWidth(1, du.x(105));
    }
    view_->header()->setStretchLastSection(true);
    for (const StoreCertificateList::Row& row : list_.rows()) {
        QStringList texts{qt(row.subject), qt(row.issuer), qt(row.validTo)};
        if (list_.onTokens()) texts.insert(1, qt(row.token));
        auto* item = new QTreeWidgetItem(view_, texts);
        // Tooltips are set on every column but the last, which stretches.
        for (int column = 0; column + 1 < view_->columnCount(); ++column) item->setToolTip(column, item->text(column));
    }
    // Starts on the list's existing selection, if any.
    if (list_.hasSelection()) view_->setCurrentItem(view_->topLevelItem(list_.selected()));

    if (offerFile) {
        file_ = new QPushButton(QStringLiteral("Из файла..."), this);
        file_->setObjectName(QStringLiteral("fileButton"));
        file_->setGeometry(du.rect(116, 148, 66, 14));
        file_->setAutoDefault(false);
        // done(kFromFile) closes the dialog with code 2, separate from Accepted and Rejected.
        connect(file_, &QPushButton::clicked, this, [this] { done(kFromFile); });
    }
    show_ = new QPushButton(QStringLiteral("Просмотр сертификата..."), this);
    show_->setObjectName(QStringLiteral("viewButton"));
    show_->setGeometry(du.rect(7, 148, 104, 14));
    show_->setAutoDefault(false);
    ok_ = new QPushButton(QStringLiteral("ОК"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setGeometry(du.rect(188, 148, 50, 14));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setGeometry(du.rect(243, 148, 50, 14));
    cancel_->setAutoDefault(false);

    connect(view_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // No current item maps to -1, which the list treats as no selection, disabling OK and
        // View.
        list_.select(item != nullptr ? view_->indexOfTopLevelItem(item) : -1);
        updateButtons();
    });
    connect(view_, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double-click accepts only when a row is actually selected.
        if (list_.hasSelection()) accept();
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(show_, &QPushButton::clicked, this, [this] {
        // Does nothing when selectedCertificate returns null.
        if (const pki::Certificate* certificate = list_.selectedCertificate())
            showCertificate(this, certificate->encoding());
    });
    // Sets the initial enabled state, since the preselection above ran before this signal was
    // connected.
    updateButtons();
}

void StoreCertificateDialog::updateButtons() {
    ok_->setEnabled(list_.hasSelection());
    show_->setEnabled(list_.hasSelection());
}

}  // namespace zv::wizard
