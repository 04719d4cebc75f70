// Page 8's widgets over RequirementsLogic.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <utility>
#include <vector>

#include "ui/DialogUnits.h"
#include "wizard/CertificateActions.h"
#include "wizard/PageViews.h"
#include "wizard/RequirementsLogic.h"
#include "wizard/ViewSync.h"

namespace zv::wizard {
namespace {

// Page 8's view: signature-kind radios, three check boxes and the certificate rows, all routed
// through RequirementsLogic.
class RequirementsView : public PageView {
public:
    RequirementsView(WizardModel& model, MessageSink& messages)
        : model_(model), messages_(messages), logic_(model, messages) {
        setObjectName(QStringLiteral("requirementsPage"));
        const ui::DialogUnits du(font());
        setMinimumSize(du.x(317), du.y(143));
        resize(minimumSize());

        auto* kind = new QGroupBox(QStringLiteral("Тип подписи"), this);
        kind->setGeometry(du.rect(7, 4, 303, 28));
        ordinary_ = new QRadioButton(QStringLiteral("Обычная подпись"), this);
        ordinary_->setGeometry(du.rect(16, 16, 130, 10));
        certifying_ = new QRadioButton(QStringLiteral("Сертифицирующая подпись"), this);
        certifying_->setGeometry(du.rect(150, 16, 150, 10));
        // The group makes the two radios mutually exclusive.
        auto* kinds = new QButtonGroup(this);
        kinds->addButton(ordinary_);
        kinds->addButton(certifying_);

        timestamp_ = new QCheckBox(QStringLiteral(" Проверять наличие штампа времени"), this);
        timestamp_->setGeometry(du.rect(7, 37, 300, 10));
        proof_ = new QCheckBox(QStringLiteral(" Проверять наличие доказательств подлинности"), this);
        proof_->setGeometry(du.rect(19, 49, 290, 10));
        specific_ = new QCheckBox(QStringLiteral(" Проверять ЭП конкретного лица:"), this);
        specific_->setGeometry(du.rect(7, 61, 300, 10));

        auto* subjectLabel = new QLabel(QStringLiteral("Кому выдан:"), this);
        subjectLabel->setGeometry(du.rect(19, 77, 47, 8));
        subject_ = new QLineEdit(this);
        subject_->setGeometry(du.rect(68, 75, 132, 12));
        auto* issuerLabel = new QLabel(QStringLiteral("Кем выдан:"), this);
        issuerLabel->setGeometry(du.rect(19, 93, 47, 8));
        issuer_ = new QLineEdit(this);
        issuer_->setGeometry(du.rect(68, 91, 132, 12));
        validity_ = new QPlainTextEdit(this);
        validity_->setGeometry(du.rect(68, 107, 242, 32));
        for (QLineEdit* edit : {subject_, issuer_}) edit->setReadOnly(true);
        validity_->setReadOnly(true);
        choose_ = new QPushButton(QStringLiteral("Выбрать из хранилища"), this);
        choose_->setGeometry(du.rect(206, 74, 104, 14));
        show_ = new QPushButton(QStringLiteral("Показать сертификат..."), this);
        show_->setGeometry(du.rect(206, 90, 104, 14));
        subjectLabel->setBuddy(subject_);
        issuerLabel->setBuddy(issuer_);
        // The widgets switched on and off together by certificateRowsEnabled. show_ is left out
        // because it also needs a showable certificate.
        rows_ = {subjectLabel, subject_, issuerLabel, issuer_, validity_, choose_};

        widenToTexts(this);

        ordinary_->setObjectName(QStringLiteral("ordinary"));
        certifying_->setObjectName(QStringLiteral("certifying"));
        timestamp_->setObjectName(QStringLiteral("checkTimestamp"));
        proof_->setObjectName(QStringLiteral("checkProof"));
        specific_->setObjectName(QStringLiteral("specificSigner"));
        subject_->setObjectName(QStringLiteral("subject"));
        issuer_->setObjectName(QStringLiteral("issuer"));
        validity_->setObjectName(QStringLiteral("validity"));
        choose_->setObjectName(QStringLiteral("chooseFromStore"));
        show_->setObjectName(QStringLiteral("showCertificate"));

        // clicked is emitted only by user action, not by setChecked, so refresh's updates do not
        // loop back into the logic.
        connect(ordinary_, &QRadioButton::clicked, this, [this] { act([&] { logic_.setCertifying(false); }); });
        connect(certifying_, &QRadioButton::clicked, this, [this] { act([&] { logic_.setCertifying(true); }); });
        connect(timestamp_, &QCheckBox::clicked, this, [this](bool on) { act([&] { logic_.setCheckTimestamp(on); }); });
        connect(proof_, &QCheckBox::clicked, this, [this](bool on) { act([&] { logic_.setCheckProof(on); }); });
        connect(specific_, &QCheckBox::clicked, this, [this](bool on) { act([&] { logic_.setSpecificSigner(on); }); });
        connect(choose_, &QPushButton::clicked, this, [this] {
            // An empty result, such as a cancelled choice, changes nothing and triggers no
            // refresh.
            auto der = chooseFromStore(this, messages_);
            if (der) act([&] { logic_.setCertificate(std::move(*der)); });
        });
        // Shows the certificate currently in the wizard settings, which setCertificate also
        // updates.
        connect(show_, &QPushButton::clicked, this, [this] { showCertificate(this, model_.settings.Cert); });
    }

    PageLogic& logic() override { return logic_; }

    void refresh() override {
        // Only the radio for the current kind is checked; the button group unchecks the other.
        showChecked(logic_.certifying() ? certifying_ : ordinary_, true);
        showChecked(timestamp_, logic_.checkTimestamp());
        showChecked(proof_, logic_.checkProof());
        showChecked(specific_, logic_.specificSigner());
        const CertificateDisplay& display = logic_.display();
        showText(subject_, display.subject);
        showText(issuer_, display.issuer);
        // Compared first so that an unchanged text is not reset.
        if (validity_->toPlainText() != qtText(display.validity)) validity_->setPlainText(qtText(display.validity));
        for (QWidget* widget : rows_) widget->setEnabled(logic_.certificateRowsEnabled());
        show_->setEnabled(logic_.showEnabled());
    }

private:
    // Applies a change, then redraws every widget from the logic, then tells the wizard. For
    // example, unchecking the time stamp while proof is on also clears proof in the logic, and
    // refresh unchecks the proof box before the wizard re-reads the buttons.
    template <typename Change>
    void act(Change change) {
        change();
        refresh();
        notifyStateChanged();
    }

    WizardModel& model_;
    MessageSink& messages_;
    RequirementsLogic logic_;
    QRadioButton* ordinary_ = nullptr;
    QRadioButton* certifying_ = nullptr;
    QCheckBox* timestamp_ = nullptr;
    QCheckBox* proof_ = nullptr;
    QCheckBox* specific_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QLineEdit* issuer_ = nullptr;
    QPlainTextEdit* validity_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* show_ = nullptr;
    std::vector<QWidget*> rows_;
};

}  // namespace

std::unique_ptr<PageView> makeRequirementsView(WizardModel& model, MessageSink& messages) {
    return std::make_unique<RequirementsView>(model, messages);
}

}  // namespace zv::wizard
