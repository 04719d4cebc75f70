/*
 * Shows a TspServiceList in a one-column tree and hands every button press and in-place edit to
 * it. Tree row i mirrors list entry i, and add, delete and edit keep that by changing both at the
 * same index. filling_ is raised while the dialog creates items itself, so itemChanged is not
 * taken for a user edit. Select's enabled state follows canSelect after each selection change.
 * Only a successful Select stores the address and accepts.
 */
#include "ui/TspDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/DialogUnits.h"

namespace zv::ui {

namespace {
QString text(TspText id, UiLanguage language) { return QString::fromStdU16String(tspText(id, language)); }

// Column width in pixels, not dialog units; the column is not stretched to the view.
constexpr int kColumnWidth = 450;
}  // namespace

TspDialog::TspDialog(TspServiceList list, UiLanguage language, QWidget* parent)
    : QDialog(parent), list_(std::move(list)) {
    setWindowTitle(text(TspText::Caption, language));
    const DialogUnits du(font());
    // Fixed size in dialog units; every child below is placed by absolute geometry in the same
    // units, with no layout.
    setFixedSize(du.x(340), du.y(222));

    auto* hint = new QLabel(text(TspText::ExamplePrefix, language) + QString::fromUtf16(kExampleTspAddress), this);
    hint->setGeometry(du.rect(6, 6, 330, 8));

    listView_ = new QTreeWidget(this);
    listView_->setGeometry(du.rect(6, 18, 330, 181));
    listView_->setColumnCount(1);
    listView_->setHeaderLabels({QString()});
    listView_->header()->setSectionsClickable(false);
    listView_->header()->setStretchLastSection(false);
    listView_->setColumnWidth(0, kColumnWidth);
    listView_->setRootIsDecorated(false);
    listView_->setSortingEnabled(false);
    listView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // No automatic edit triggers: editing starts only through editItem, on a double-click of a
    // selected item or after Add.
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selection stays visible while the buttons have the focus.
    QPalette palette = listView_->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    listView_->setPalette(palette);

    select_ = new QPushButton(text(TspText::Select, language), this);
    select_->setGeometry(du.rect(228, 204, 50, 14));
    select_->setDefault(true);
    cancel_ = new QPushButton(text(TspText::Cancel, language), this);
    cancel_->setGeometry(du.rect(282, 204, 50, 14));
    add_ = new QPushButton(text(TspText::Add, language), this);
    add_->setGeometry(du.rect(7, 204, 50, 14));
    delete_ = new QPushButton(text(TspText::Delete, language), this);
    delete_->setGeometry(du.rect(61, 204, 50, 14));
    // Select is the only default; the other buttons are not auto-default, so Enter goes to Select
    // rather than the focused button.
    for (QPushButton* button : {add_, delete_, cancel_}) button->setAutoDefault(false);
    // Names for scripted runs.
    setObjectName(QStringLiteral("tspService"));
    listView_->setObjectName(QStringLiteral("services"));
    select_->setObjectName(QStringLiteral("select"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    add_->setObjectName(QStringLiteral("add"));
    delete_->setObjectName(QStringLiteral("delete"));

    fillList();
    // Runs after fillList; with nothing selected yet, Select starts disabled.
    updateSelectButton();

    // Three signals feed the same check, so Select follows the selection however it changes.
    connect(listView_, &QTreeWidget::itemSelectionChanged, this, [this] { updateSelectButton(); });
    connect(listView_, &QTreeWidget::currentItemChanged, this, [this] { updateSelectButton(); });
    connect(listView_, &QTreeWidget::itemClicked, this, [this] { updateSelectButton(); });
    connect(listView_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr && item->isSelected()) listView_->editItem(item, 0);
    });
    connect(listView_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { onItemChanged(item); });
    connect(add_, &QPushButton::clicked, this, [this] { onAdd(); });
    connect(delete_, &QPushButton::clicked, this, [this] { onDelete(); });
    connect(select_, &QPushButton::clicked, this, [this] { onSelect(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<std::size_t> TspDialog::selectedIndex() const {
    const auto selected = listView_->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // Single selection, so the front item is the only one; a negative index means it is not a
    // top-level row.
    const int index = listView_->indexOfTopLevelItem(selected.front());
    if (index < 0) return std::nullopt;
    return static_cast<std::size_t>(index);
}

void TspDialog::fillList() {
    // Items made here must not reach onItemChanged, which would pass the list's own text back to
    // edit.
    filling_ = true;
    listView_->clear();
    for (const auto& address : list_.items()) {
        auto* item = new QTreeWidgetItem(listView_, {QString::fromStdU16String(address)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    filling_ = false;
}

void TspDialog::updateSelectButton() { select_->setEnabled(list_.canSelect(selectedIndex())); }

void TspDialog::onAdd() {
    // add appends, so the returned index is also the new row's position at the end of the tree.
    const std::size_t index = list_.add();
    filling_ = true;
    auto* item = new QTreeWidgetItem(listView_, {QString::fromStdU16String(list_.items()[index])});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    filling_ = false;
    listView_->setFocus();
    listView_->setCurrentItem(item);
    listView_->scrollToItem(item);
    // The new row opens in the editor at once with the template address; a changed text reaches
    // the list through onItemChanged.
    listView_->editItem(item, 0);
    updateSelectButton();
}

void TspDialog::onDelete() {
    const auto index = selectedIndex();
    // The list changes first; the row is removed only if the list accepted the index, keeping both
    // in step.
    if (!index || !list_.remove(*index)) return;
    // takeTopLevelItem gives up the tree's ownership, so the item is deleted here.
    delete listView_->takeTopLevelItem(static_cast<int>(*index));
    updateSelectButton();
}

void TspDialog::onSelect() {
    const auto address = list_.select(selectedIndex());
    // With nothing valid selected the dialog stays open and chosen_ stays empty.
    if (!address) return;
    chosen_ = QString::fromStdU16String(*address);
    accept();
}

// An edit ended without Escape: the item's new text is the entry's.
void TspDialog::onItemChanged(QTreeWidgetItem* item) {
    if (filling_ || item == nullptr) return;
    const int index = listView_->indexOfTopLevelItem(item);
    if (index < 0) return;
    list_.edit(static_cast<std::size_t>(index), item->text(0).toStdU16String());
}

}  // namespace zv::ui
