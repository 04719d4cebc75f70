#pragma once

#include <QDialog>

#include "wizard/StoreCertificateList.h"

class QPushButton;
class QTreeWidget;

namespace zv::wizard {

// The choice of a certificate of the user's store: a list, "ОК",
// "Отмена" and "Просмотр сертификата...".
class StoreCertificateDialog : public QDialog {
public:
    StoreCertificateDialog(StoreCertificateList& list, QWidget* parent);

    QTreeWidget* listView() const { return view_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* viewButton() const { return show_; }

private:
    void updateButtons();

    StoreCertificateList& list_;
    QTreeWidget* view_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* show_ = nullptr;
};

}  // namespace zv::wizard
