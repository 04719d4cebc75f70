#pragma once

#include <QDockWidget>
#include <functional>
#include <vector>

#include "viewer/SignatureList.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace zv::viewer {

// The dock on the right that lists the document's signature fields: the
// status icon, the field's name and signer, the verdict under them, then
// the times and the CAdES form; the whole verdict as the tooltip. A line
// above the list says why validation is off, or what is going on.
class SignaturePanel : public QDockWidget {
public:
    explicit SignaturePanel(QWidget* parent = nullptr);

    void setRows(std::vector<SignatureRow> rows);
    void updateRow(std::size_t index, SignatureRow row);
    const std::vector<SignatureRow>& rows() const { return rows_; }
    // Empty: the line is hidden.
    void setMessage(const QString& text);
    QString message() const;

    QTreeWidget& tree() { return *tree_; }
    // The user chose a row / double-clicked one (its index in rows()).
    std::function<void(std::size_t)> onSelected;
    std::function<void(std::size_t)> onActivated;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void fill(QTreeWidgetItem& item, const SignatureRow& row) const;

    QLabel* message_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    std::vector<SignatureRow> rows_;
};

}  // namespace zv::viewer
