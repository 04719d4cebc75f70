#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "contracts/CoreDialogs.h"
#include "ui/CertificateChoice.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zv::ui {

// The certificate selection dialog: the signer's certificates and the
// signature's options. It shows a CertificateChoice and hands it the user's
// actions; accepted only by OK with a row selected.
class CertificateDialog : public QDialog {
public:
    // Asks for a time-stamp service as SelectTSPAddress does.
    using TspChooser = std::function<int(QWidget* parent, QString& address)>;
    // Asks for a logo file, starting at `current`; none when cancelled.
    using LogoChooser = std::function<std::optional<QString>(QWidget* parent, const QString& current)>;

    explicit CertificateDialog(const dialogs::CertificateChoiceRequest& request, QWidget* parent = nullptr);

    // What OK gave; the default (chosenIndex -1) until then.
    const dialogs::CertificateChoiceResult& choiceResult() const { return result_; }
    const CertificateChoice& choice() const { return choice_; }

    void setTspChooser(TspChooser chooser) { chooseTsp_ = std::move(chooser); }
    void setLogoChooser(LogoChooser chooser) { chooseLogo_ = std::move(chooser); }

    QTreeWidget* listView() const { return list_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* viewButton() const { return view_; }
    QCheckBox* timestampBox() const { return timestamp_; }
    QLabel* tspLabel() const { return tspLabel_; }
    QLineEdit* tspEdit() const { return tspEdit_; }
    QPushButton* editTspButton() const { return editTsp_; }
    QCheckBox* proofBox() const { return proof_; }
    QCheckBox* lawBox() const { return law_; }
    QLabel* logoLabel() const { return logoLabel_; }
    QLineEdit* logoEdit() const { return logoEdit_; }
    QPushButton* changeLogoButton() const { return changeLogo_; }

private:
    void layOut();
    void fillList();
    void showState();
    void onSelectionChanged();
    void onSort(int column);
    void onView();
    void onEditTsp();
    void onChangeLogo();
    void onOk();

    CertificateChoice choice_;
    std::int32_t language_;
    std::function<dialogs::Shown<dialogs::CertificateView>(std::size_t)> viewCertificate_;
    TspChooser chooseTsp_;
    LogoChooser chooseLogo_;
    dialogs::CertificateChoiceResult result_;
    bool syncing_ = false;

    QTreeWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* view_ = nullptr;
    QCheckBox* timestamp_ = nullptr;
    QLabel* tspLabel_ = nullptr;
    QLineEdit* tspEdit_ = nullptr;
    QPushButton* editTsp_ = nullptr;
    QCheckBox* proof_ = nullptr;
    QCheckBox* law_ = nullptr;
    QLabel* logoLabel_ = nullptr;
    QLineEdit* logoEdit_ = nullptr;
    QPushButton* changeLogo_ = nullptr;
};

}  // namespace zv::ui
