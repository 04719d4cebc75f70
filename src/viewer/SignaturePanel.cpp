/*
 * Builds the signature dock: a word-wrapped message label above a flat tree that has one top-level
 * item per SignatureRow. setRows replaces the stored rows and rebuilds every item through fill,
 * while updateRow refills one item in place, so an item's position in the tree stays equal to its
 * row's index in rows(). Selecting or double-clicking an item turns it back into that index for
 * the onSelected and onActivated callbacks, either of which may be unset. The title and header
 * texts come from retranslate, which runs at construction and again on each language change.
 */
#include "viewer/SignaturePanel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/StatusIcons.h"

namespace zv::viewer {
namespace {

// Looks texts up under the SignaturePanel context, so the title and headers translate with the
// rest of that context.
QString translated(const char* text) { return QCoreApplication::translate("SignaturePanel", text); }

// Tree column order; ColumnCount follows the last column and gives the count (five) used by
// setColumnCount and by the loops over every column.
enum Column { Signature, Signed, TimeStamp, Form, Page, ColumnCount };

// The first column's widest: longer verdicts wrap, the tooltip has them whole.
constexpr int kSignatureWidth = 280;

// Empty fields have no status: a blank keeps their names in line with the rest.
QIcon blankIcon() {
    // The pixmap matches the tree's 16 by 16 icon size, so the blank takes the same room as a real
    // status icon.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

}  // namespace

SignaturePanel::SignaturePanel(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("signaturePanel"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    message_ = new QLabel(body);
    message_->setObjectName(QStringLiteral("signatureMessage"));
    message_->setWordWrap(true);
    message_->hide();
    layout->addWidget(message_);
    tree_ = new QTreeWidget(body);
    tree_->setObjectName(QStringLiteral("signatureTree"));
    tree_->setColumnCount(ColumnCount);
    tree_->setRootIsDecorated(false);
    // Row heights vary: the first column holds at least two lines (title and status) and may wrap
    // further.
    tree_->setUniformRowHeights(false);
    tree_->setWordWrap(true);
    // Nothing is cut off with an ellipsis; wide text wraps instead.
    tree_->setTextElideMode(Qt::ElideNone);
    tree_->setIconSize(QSize(16, 16));
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The last column keeps the width resizeColumnToContents gives it and does not stretch to fill
    // the dock.
    tree_->header()->setStretchLastSection(false);
    layout->addWidget(tree_);
    setWidget(body);
    // Runs after tree_ exists, because retranslate sets the tree's header labels.
    retranslate();

    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> chosen = tree_->selectedItems();
        // Nothing is reported when the selection is empty or no callback is set.
        if (chosen.isEmpty() || !onSelected) return;
        // setRows appends items in row order, so the item's position among the top-level items is
        // its index in rows().
        onSelected(static_cast<std::size_t>(tree_->indexOfTopLevelItem(chosen.front())));
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (onActivated) onActivated(static_cast<std::size_t>(tree_->indexOfTopLevelItem(item)));
    });
}

void SignaturePanel::retranslate() {
    setWindowTitle(translated("Signatures"));
    tree_->setHeaderLabels({translated("Signature"), translated("Signed at"), translated("Time stamp"),
                            translated("Form"), translated("Page")});
}

void SignaturePanel::changeEvent(QEvent* event) {
    // The labels are reset before the event goes on to the base class.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDockWidget::changeEvent(event);
}

void SignaturePanel::fill(QTreeWidgetItem& item, const SignatureRow& row) const {
    QString title = row.fieldName;
    // Example: field "Sig1" signed by "A" reads "Sig1 — A"; with no signer, only the field name
    // shows.
    if (!row.signer.isEmpty()) title += QStringLiteral(" \u2014 ") + row.signer;
    item.setText(Signature, title + QLatin1Char('\n') + row.status);
    // Unsigned fields never get a status icon, whatever their iconState. A zero from
    // smallStatusIcon also counts as no icon and gets the blank.
    const std::uint32_t icon = row.isSigned ? smallStatusIcon(row.iconState) : 0;
    item.setIcon(Signature, icon != 0 ? QIcon(ui::statusIcon(icon)) : blankIcon());
    item.setText(Signed, row.signingTime);
    item.setText(TimeStamp, row.timeStampTime);
    item.setText(Form, row.cadesForm);
    // page is zero-based, and a negative value means none: page 0 shows as "1", and -1 leaves the
    // cell empty.
    item.setText(Page, row.page >= 0 ? QString::number(row.page + 1) : QString());
    // Every cell carries the whole verdict, so hovering anywhere on the row shows it.
    for (int column = 0; column < ColumnCount; ++column) item.setToolTip(column, row.verdict);
}

void SignaturePanel::setRows(std::vector<SignatureRow> rows) {
    rows_ = std::move(rows);
    // rows_ has already been replaced, so the old items go and the new ones are filled from the
    // new rows.
    tree_->clear();
    for (const SignatureRow& row : rows_) {
        auto* item = new QTreeWidgetItem(tree_);
        fill(*item, row);
    }
    // Each column first fits its contents, then the first is capped. For example, a fit of 410
    // pixels becomes 280, and word wrap breaks the rest.
    for (int column = 0; column < ColumnCount; ++column) tree_->resizeColumnToContents(column);
    if (tree_->columnWidth(Signature) > kSignatureWidth) tree_->setColumnWidth(Signature, kSignatureWidth);
}

void SignaturePanel::updateRow(std::size_t index, SignatureRow row) {
    // An index past the rows is ignored, and both rows and tree stay unchanged.
    if (index >= rows_.size()) return;
    rows_[index] = std::move(row);
    // Refills the existing item instead of rebuilding the tree; a missing item leaves only rows_
    // updated.
    if (QTreeWidgetItem* item = tree_->topLevelItem(static_cast<int>(index))) fill(*item, rows_[index]);
}

void SignaturePanel::setMessage(const QString& text) {
    message_->setText(text);
    // An empty text hides the label, so it takes no room above the tree.
    message_->setVisible(!text.isEmpty());
}

QString SignaturePanel::message() const { return message_->text(); }

}  // namespace zv::viewer
