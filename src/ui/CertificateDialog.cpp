/*
 * Shows CertificateChoice as a Qt dialog: the constructor lays out the widgets, fills the list in
 * the logic's order, mirrors the logic's state into the controls and connects their signals. Each
 * handler passes the user's action to choice_ and then redraws, refilling the list or calling
 * showState. syncing_ is raised while the code itself sets widgets, so the signals those changes
 * fire are not fed back into choice_. showCertificateChoice runs the dialog and returns the stored
 * result, or a default one when the dialog is not accepted.
 */
#include "ui/CertificateDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <exception>

#include "ui/CatalogueText.h"
#include "ui/DialogEntries.h"
#include "ui/DialogRunner.h"
#include "ui/DialogUnits.h"
#include "ui/SelectTspAddress.h"
#include "ui/Viewers.h"

namespace zv::ui {

namespace {

// Catalogue message codes for the dialog's texts.
constexpr std::uint32_t kCaption = 200;
constexpr std::uint32_t kCancel = 201;
constexpr std::uint32_t kTimestamp = 203;
constexpr std::uint32_t kTspService = 204;
constexpr std::uint32_t kProof = 205;
constexpr std::uint32_t kLaw = 206;
constexpr std::uint32_t kLogoFile = 207;
constexpr std::uint32_t kChange = 208;
constexpr std::uint32_t kEditTsp = 209;
constexpr std::uint32_t kSubject = 211;
constexpr std::uint32_t kIssuer = 212;
constexpr std::uint32_t kValidTo = 213;
constexpr std::uint32_t kValidFrom = 214;
constexpr std::uint32_t kShowCertificate = 229;

// Starting column widths in pixels, indexed in CertificateChoice's column order.
constexpr int kColumnWidths[CertificateChoice::kColumnCount] = {180, 145, 115, 115};

QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }

// Widens `widget` to what its text needs, never past `right`.
void fitWidth(QWidget* widget, int needed, int right) {
    if (needed <= widget->width()) return;
    // The widget grows but never shrinks. With x 10, width 100, needed 150 and right 140, it
    // becomes min(150, 130) = 130 wide.
    widget->resize(std::max(widget->width(), std::min(needed, right - widget->x())), widget->height());
}

// A button too narrow for its text grows to the right up to `right`, then
// to the left.
void fitButton(QPushButton* button, int right) {
    const int needed = button->sizeHint().width();
    fitWidth(button, needed, right);
    // When growing right was not enough, the button takes its full width with its right edge at
    // right. With x 300, width 60, needed 100 and right 340, it becomes x 240, width 100.
    if (needed > button->width()) button->setGeometry(right - needed, button->y(), needed, button->height());
}

// An edit keeps clear of the button after it.
void endBefore(QWidget* edit, const QWidget* button, const DialogUnits& du) {
    const int right = button->x() - du.x(4);
    // geometry().right() is x + width - 1, so the edit ends a 4-unit gap before the button's left
    // edge.
    if (edit->geometry().right() >= right) edit->resize(right - edit->x(), edit->height());
}

// A label in front of its edit: a longer text pushes the edit's left edge
// over and keeps its right one.
void fitLabelAndEdit(QLabel* label, QWidget* edit, const DialogUnits& du) {
    const int needed = label->sizeHint().width();
    // When the label's text ends at least 2 units before the edit, nothing moves.
    if (label->x() + needed + du.x(2) <= edit->x()) return;
    // The label may grow only to 40 units short of the edit's right edge, so the edit keeps some
    // width.
    fitWidth(label, needed, edit->geometry().right() - du.x(40));
    const int left = label->geometry().right() + 1 + du.x(2);
    // The edit starts 2 units after the label, and its width is recomputed so its right edge stays
    // where it was.
    edit->setGeometry(left, edit->y(), edit->geometry().right() + 1 - left, edit->height());
}

std::optional<QString> chooseJpeg(QWidget* parent, const QString& current) {
    // The dialog opens in the folder of the current path; with no path, Qt picks the starting
    // folder.
    QFileDialog dialog(parent, QString(), current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
                       QStringLiteral("JPEG (*.jpg *.jpeg)"));
    dialog.setObjectName(QStringLiteral("logoFile"));
    // Qt's own dialog, so that a scripted run can drive it like the others.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!current.isEmpty()) dialog.selectFile(current);
    // A cancelled dialog, or one that returns no file, gives nullopt and the logo path stays as it
    // was.
    if (runDialog(dialog, 0) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

CertificateDialog::CertificateDialog(const dialogs::CertificateChoiceRequest& request, QWidget* parent)
    : QDialog(parent),
      choice_(request),
      language_(request.language),
      viewCertificate_(request.viewCertificate),
      chooseTsp_([](QWidget* owner, QString& address) { return SelectTSPAddress(owner, address); }),
      chooseLogo_(chooseJpeg) {
    setObjectName(QStringLiteral("certificates"));
    setWindowTitle(catalogueText(kCaption, language_));
    // layOut must run first, because fillList and showState use the widgets it creates.
    layOut();
    fillList();
    showState();

    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { onSelectionChanged(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { onView(); });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) { onSort(column); });
    // The header flips its own arrow on a click; the logic's order is the one shown.
    connect(list_->header(), &QHeaderView::sortIndicatorChanged, this, [this] { showState(); });
    connect(timestamp_, &QCheckBox::toggled, this, [this](bool on) {
        // Checkbox changes made by showState itself arrive here while syncing_ is set and are
        // ignored.
        if (syncing_) return;
        choice_.setTimestamp(on);
        showState();
    });
    connect(proof_, &QCheckBox::toggled, this, [this](bool on) {
        if (syncing_) return;
        choice_.setProof(on);
        showState();
    });
    connect(law_, &QCheckBox::toggled, this, [this](bool on) {
        if (syncing_) return;
        choice_.setLaw(on);
        showState();
    });
    // No syncing_ guard is needed: a path set by onChangeLogo also reaches choice_ through this
    // signal.
    connect(logoEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { choice_.setLogoPath(text.toStdU16String()); });
    connect(view_, &QPushButton::clicked, this, [this] { onView(); });
    connect(editTsp_, &QPushButton::clicked, this, [this] { onEditTsp(); });
    connect(changeLogo_, &QPushButton::clicked, this, [this] { onChangeLogo(); });
    connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void CertificateDialog::layOut() {
    const DialogUnits du(font());
    setFixedSize(du.x(401), du.y(300));
    // Right limits for widths that fitWidth and fitButton may grow to.
    const int groupRight = du.x(387);   // inside the group box's frame
    const int dialogRight = du.x(392);  // the list's right edge

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("certificates"));
    list_->setGeometry(du.rect(7, 26, 385, 136));
    list_->setColumnCount(CertificateChoice::kColumnCount);
    list_->setHeaderLabels({catalogueText(kSubject, language_), catalogueText(kIssuer, language_),
                            catalogueText(kValidFrom, language_), catalogueText(kValidTo, language_)});
    for (int column = 0; column < CertificateChoice::kColumnCount; ++column)
        list_->setColumnWidth(column, kColumnWidths[column]);
    // Off first: switching it turns the header's clicks off as well.
    list_->setSortingEnabled(false);  // the logic orders the rows
    list_->header()->setStretchLastSection(false);
    list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->header()->setSectionsClickable(true);
    list_->header()->setSortIndicatorShown(true);
    list_->header()->setSectionsMovable(false);
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setTextElideMode(Qt::ElideRight);
    // The selection stays visible while the buttons have the focus.
    QPalette palette = list_->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    list_->setPalette(palette);

    view_ = new QPushButton(catalogueText(kShowCertificate, language_), this);
    view_->setObjectName(QStringLiteral("viewCertificate"));
    view_->setGeometry(du.rect(288, 7, 104, 14));
    // The view button may grow only up to the list's right edge, then grows to the left.
    fitButton(view_, dialogRight);

    auto* group = new QGroupBox(this);
    group->setGeometry(du.rect(7, 164, 385, 53));

    timestamp_ = new QCheckBox(catalogueText(kTimestamp, language_), this);
    timestamp_->setObjectName(QStringLiteral("timestamp"));
    timestamp_->setGeometry(du.rect(13, 171, 270, 10));
    fitWidth(timestamp_, timestamp_->sizeHint().width(), groupRight);

    tspLabel_ = new QLabel(catalogueText(kTspService, language_), this);
    tspLabel_->setGeometry(du.rect(24, 183, 48, 12));
    tspEdit_ = new QLineEdit(this);
    tspEdit_->setObjectName(QStringLiteral("tspAddress"));
    tspEdit_->setReadOnly(true);
    tspEdit_->setGeometry(du.rect(77, 183, 199, 14));
    fitLabelAndEdit(tspLabel_, tspEdit_, du);
    tspLabel_->setBuddy(tspEdit_);
    editTsp_ = new QPushButton(catalogueText(kEditTsp, language_), this);
    editTsp_->setObjectName(QStringLiteral("editTsp"));
    editTsp_->setGeometry(du.rect(286, 183, 101, 14));
    fitButton(editTsp_, groupRight);
    // The edit is trimmed after fitButton, since the button may have grown to the left into it.
    endBefore(tspEdit_, editTsp_, du);

    proof_ = new QCheckBox(catalogueText(kProof, language_), this);
    proof_->setObjectName(QStringLiteral("proof"));
    proof_->setGeometry(du.rect(13, 202, 264, 10));
    fitWidth(proof_, proof_->sizeHint().width(), groupRight);

    law_ = new QCheckBox(catalogueText(kLaw, language_), this);
    law_->setObjectName(QStringLiteral("law"));
    law_->setGeometry(du.rect(13, 231, 264, 10));
    fitWidth(law_, law_->sizeHint().width(), dialogRight);

    logoLabel_ = new QLabel(catalogueText(kLogoFile, language_), this);
    logoLabel_->setGeometry(du.rect(24, 246, 42, 8));
    logoEdit_ = new QLineEdit(qt(choice_.logoPath()), this);
    logoEdit_->setObjectName(QStringLiteral("logoPath"));
    logoEdit_->setGeometry(du.rect(65, 244, 212, 12));
    fitLabelAndEdit(logoLabel_, logoEdit_, du);
    logoLabel_->setBuddy(logoEdit_);
    changeLogo_ = new QPushButton(catalogueText(kChange, language_), this);
    changeLogo_->setObjectName(QStringLiteral("changeLogo"));
    changeLogo_->setGeometry(du.rect(286, 244, 61, 13));
    fitButton(changeLogo_, dialogRight);
    endBefore(logoEdit_, changeLogo_, du);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setGeometry(du.rect(290, 274, 50, 14));
    ok_->setDefault(true);
    cancel_ = new QPushButton(catalogueText(kCancel, language_), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setGeometry(du.rect(342, 274, 50, 14));
    // Turning auto-default off keeps a focused button from becoming the default, so Enter always
    // reaches OK.
    for (QPushButton* button : {view_, editTsp_, changeLogo_, cancel_}) button->setAutoDefault(false);

    tspEdit_->setText(qt(choice_.tspAddress()));
}

void CertificateDialog::fillList() {
    // clear() and setCurrentItem fire itemSelectionChanged; syncing_ makes onSelectionChanged
    // ignore them, so choice_ keeps its selection.
    syncing_ = true;
    list_->clear();
    // Item i shows list entry order()[i], so the widget's row positions are the logic's display
    // positions.
    for (const std::size_t index : choice_.order()) {
        const auto& row = choice_.rows()[index];
        auto* item = new QTreeWidgetItem(list_, {qt(row.subject), qt(row.issuer), qt(row.validFrom), qt(row.validTo)});
        // A text cut by its column can still be read whole.
        for (int column = 0; column < CertificateChoice::kColumnCount; ++column)
            item->setToolTip(column, item->text(column));
    }
    if (const auto selected = choice_.selectedRow()) {
        // selectedRow is already the entry's new position after sort, so the highlight follows the
        // entry.
        QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(*selected));
        list_->setCurrentItem(item);
        list_->scrollToItem(item);
    }
    syncing_ = false;
}

// Mirrors the logic's state in the controls.
void CertificateDialog::showState() {
    // setChecked and setSortIndicator fire signals connected back to showState and the checkbox
    // handlers; this guard stops that loop.
    if (syncing_) return;
    syncing_ = true;
    timestamp_->setChecked(choice_.timestamp());
    proof_->setChecked(choice_.proof());
    law_->setChecked(choice_.law());
    const bool timestampOn = choice_.timestampControlsEnabled();
    // The service controls and the proof box are enabled only while the time stamp is on.
    for (QWidget* widget : std::initializer_list<QWidget*>{tspLabel_, tspEdit_, editTsp_, proof_})
        widget->setEnabled(timestampOn);
    const bool logoOn = choice_.logoControlsEnabled();
    for (QWidget* widget : std::initializer_list<QWidget*>{logoLabel_, logoEdit_, changeLogo_})
        widget->setEnabled(logoOn);
    ok_->setEnabled(choice_.canAccept());
    view_->setEnabled(choice_.canAccept());
    const auto order = choice_.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder;
    // The indicator is set only when it differs, to undo a flip the header made on its own click.
    if (list_->header()->sortIndicatorSection() != choice_.sortColumn() ||
        list_->header()->sortIndicatorOrder() != order)
        list_->header()->setSortIndicator(choice_.sortColumn(), order);
    syncing_ = false;
}

void CertificateDialog::onSelectionChanged() {
    if (syncing_) return;
    const auto selected = list_->selectedItems();
    // -1 stands for no selection and becomes nullopt below.
    const int row = selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.constFirst());
    choice_.select(row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row)));
    showState();
}

void CertificateDialog::onSort(int column) {
    choice_.sortBy(column);
    // The list is rebuilt because sorting changes the permutation and the selected position.
    fillList();
    showState();
}

void CertificateDialog::onView() {
    // The viewer receives the first list entry with the selected texts, the same index OK would
    // report.
    const auto index = choice_.chosenIndex();
    if (!index || !viewCertificate_) return;
    const dialogs::Shown<dialogs::CertificateView> shown = viewCertificate_(*index);
    // Shown carries a view when one is available and otherwise the error to report.
    if (shown.view)
        showCertificateView(*shown.view, language_, this);
    else
        showErrorReport(shown.error, language_, this);
}

// A failing service list or store leaves the dialog as it was.
void CertificateDialog::onEditTsp() {
    try {
        QString address;
        // A return of 0 means no address was chosen, and the edit is left as it is.
        if (!chooseTsp_ || chooseTsp_(this, address) == 0) return;
        choice_.takeChosenTsp(address.toStdU16String());
    } catch (const std::exception&) {}
    // The edit always shows the address choice_ holds, which is unchanged when nothing was taken.
    tspEdit_->setText(qt(choice_.tspAddress()));
}

void CertificateDialog::onChangeLogo() {
    if (!chooseLogo_) return;
    // setText fires textChanged, which passes the new path to choice_.
    if (const auto path = chooseLogo_(this, logoEdit_->text())) logoEdit_->setText(*path);
}

void CertificateDialog::onOk() {
    const auto result = choice_.accept();
    // With no selected row, OK does nothing and the dialog stays open.
    if (!result) return;
    // The result is kept so that choiceResult can return it after the dialog closes.
    result_ = *result;
    accept();
}

dialogs::CertificateChoiceResult showCertificateChoice(const dialogs::CertificateChoiceRequest& request) {
    CertificateDialog dialog(request);
    // Cancelling or closing the dialog gives a default-constructed result.
    if (runDialog(dialog, request.parent) != QDialog::Accepted) return {};
    return dialog.choiceResult();
}

}  // namespace zv::ui
