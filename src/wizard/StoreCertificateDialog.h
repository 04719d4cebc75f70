#pragma once

#include <QDialog>

#include "wizard/StoreCertificateList.h"

class QPushButton;
class QTreeWidget;

namespace zv::wizard {

// The choice of a certificate of the user's store: a list, "ОК",
// "Отмена" and "Просмотр сертификата...". Over the certificates of tokens
// the list shows each one's token, and "Из файла..." may end the dialog
// with kFromFile for a key container in a file instead.
class StoreCertificateDialog : public QDialog {
public:
    static constexpr int kFromFile = 2;

    StoreCertificateDialog(StoreCertificateList& list, QWidget* parent, bool offerFile = false);

    QTreeWidget* listView() const { return view_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* viewButton() const { return show_; }
    QPushButton* fileButton() const { return file_; }  // null unless offered

private:
    void updateButtons();

    StoreCertificateList& list_;
    QTreeWidget* view_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* show_ = nullptr;
    QPushButton* file_ = nullptr;
};

}  // namespace zv::wizard
