// Page 7's widgets over ReasonLogic.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "ui/DialogUnits.h"
#include "wizard/PageViews.h"
#include "wizard/ReasonLogic.h"
#include "wizard/ViewSync.h"

namespace zv::wizard {
namespace {

// Page 7's view: an editable reason combo box and two line edits, kept in step with ReasonLogic.
class ReasonView : public PageView {
public:
    ReasonView(WizardModel& model, MessageSink& messages) : logic_(model, messages) {
        setObjectName(QStringLiteral("reasonPage"));
        const ui::DialogUnits du(font());
        setMinimumSize(du.x(317), du.y(143));
        // The page starts at its minimum size.
        resize(minimumSize());

        auto* group = new QGroupBox(QStringLiteral("Дополнительная информация"), this);
        group->setGeometry(du.rect(7, 7, 303, 112));
        auto* reasonLabel = new QLabel(QStringLiteral("Причина подписания:"), this);
        reasonLabel->setGeometry(du.rect(16, 21, 280, 8));
        reason_ = new QComboBox(this);
        reason_->setGeometry(du.rect(16, 31, 286, 14));
        reason_->setEditable(true);
        // Free text stays as typed: no completion from the list, no new items.
        reason_->setCompleter(nullptr);
        reason_->setInsertPolicy(QComboBox::NoInsert);
        // Items are added in the sorted order offeredReasons returns.
        for (const auto& text : ReasonLogic::offeredReasons()) reason_->addItem(qtText(text));
        auto* locationLabel = new QLabel(QStringLiteral("Местоположение:"), this);
        locationLabel->setGeometry(du.rect(16, 53, 280, 8));
        location_ = new QLineEdit(this);
        location_->setGeometry(du.rect(16, 63, 286, 12));
        auto* contactLabel = new QLabel(QStringLiteral("Контактная информация:"), this);
        contactLabel->setGeometry(du.rect(16, 83, 280, 8));
        contact_ = new QLineEdit(this);
        contact_->setGeometry(du.rect(16, 93, 286, 12));
        reasonLabel->setBuddy(reason_);
        locationLabel->setBuddy(location_);
        contactLabel->setBuddy(contact_);

        reason_->setObjectName(QStringLiteral("reason"));
        location_->setObjectName(QStringLiteral("location"));
        contact_->setObjectName(QStringLiteral("contact"));

        // Typing and picking from the list both end up in the edit's text.
        connect(reason_, &QComboBox::editTextChanged, this, [this](const QString& text) {
            if (!refreshing_) logic_.setReason(text.toStdU16String());
        });
        // textEdited fires only on user edits, not on programmatic setText, so these two need no
        // refreshing_ guard.
        connect(location_, &QLineEdit::textEdited, this,
                [this](const QString& text) { logic_.setLocation(text.toStdU16String()); });
        connect(contact_, &QLineEdit::textEdited, this,
                [this](const QString& text) { logic_.setContact(text.toStdU16String()); });
    }

    PageLogic& logic() override { return logic_; }

    void refresh() override {
        refreshing_ = true;
        const QString reason = qtText(logic_.reason());
        // Touched only when it differs, so refreshing after each keystroke does not reset the
        // edit.
        if (reason_->currentText() != reason) {
            // A listed reason is also the list's current item when it drops down.
            reason_->setCurrentIndex(reason_->findText(reason, Qt::MatchExactly | Qt::MatchCaseSensitive));
            reason_->setEditText(reason);
        }
        refreshing_ = false;
        showText(location_, logic_.location());
        showText(contact_, logic_.contact());
    }

private:
    ReasonLogic logic_;
    QComboBox* reason_ = nullptr;
    QLineEdit* location_ = nullptr;
    QLineEdit* contact_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace

std::unique_ptr<PageView> makeReasonView(WizardModel& model, MessageSink& messages) {
    return std::make_unique<ReasonView>(model, messages);
}

}  // namespace zv::wizard
