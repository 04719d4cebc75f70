#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "ui/TspServiceList.h"
#include "ui/TspStrings.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zv::ui {

// The time-stamp service list. It shows a TspServiceList and hands it the
// user's actions; accepted only by "Select" with an item selected.
class TspDialog : public QDialog {
public:
    TspDialog(TspServiceList list, UiLanguage language, QWidget* parent = nullptr);

    // The address chosen with "Select"; empty until then.
    const QString& chosenAddress() const { return chosen_; }

    QTreeWidget* listView() const { return listView_; }
    QPushButton* selectButton() const { return select_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }

private:
    std::optional<std::size_t> selectedIndex() const;
    void fillList();
    void updateSelectButton();
    void onAdd();
    void onDelete();
    void onSelect();
    void onItemChanged(QTreeWidgetItem* item);

    TspServiceList list_;
    QString chosen_;
    QTreeWidget* listView_ = nullptr;
    QPushButton* select_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    bool filling_ = false;
};

}  // namespace zv::ui
