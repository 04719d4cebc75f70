/*
 * Implements the page where the user picks signing or verifying. SignOrVerifyLogic keeps the
 * choice locally and writes it to model_.mode only on next or back. The view turns radio toggles
 * into choose calls and sets the matching radio from the logic on refresh.
 */
#include "wizard/SignOrVerifyPage.h"

#include <QLabel>
#include <QRadioButton>

#include "ui/DialogUnits.h"
#include "wizard/PageView.h"
#include "wizard/PageViews.h"

namespace zv::wizard {

// No choice or Sign both store Sign, so model_.mode is always one of the two.
void SignOrVerifyLogic::store() { model_.mode = choice_ == Mode::Verify ? Mode::Verify : Mode::Sign; }

bool SignOrVerifyLogic::next() {
    store();
    return true;
}

void SignOrVerifyLogic::back() { store(); }

namespace {

class SignOrVerifyView : public PageView {
public:
    SignOrVerifyView(WizardModel& model, MessageSink& messages) : logic_(model, messages) {
        setObjectName(QStringLiteral("signOrVerifyPage"));
        const ui::DialogUnits du(font());
        setMinimumSize(du.x(317), du.y(143));

        auto* prompt = new QLabel(QStringLiteral("Выберите действие с пакетом документов PDF:"), this);
        prompt->setGeometry(du.rect(21, 10, 280, 8));
        sign_ = new QRadioButton(QStringLiteral("Создание электронной подписи "), this);
        sign_->setObjectName(QStringLiteral("signChoice"));
        sign_->setGeometry(du.rect(35, 30, 250, 10));
        verify_ = new QRadioButton(QStringLiteral("Проверка электронной подписи "), this);
        verify_->setObjectName(QStringLiteral("verifyChoice"));
        verify_->setGeometry(du.rect(35, 46, 250, 10));

        // toggled fires for both on and off, and also for setChecked in refresh. chosen ignores
        // the off half, so only the newly checked radio records a choice.
        connect(sign_, &QRadioButton::toggled, this, [this](bool on) { chosen(on, Mode::Sign); });
        connect(verify_, &QRadioButton::toggled, this, [this](bool on) { chosen(on, Mode::Verify); });
    }

    PageLogic& logic() override { return logic_; }
    void refresh() override {
        const std::optional<Mode> choice = logic_.choice();
        // With no choice, the radios are left as they are. Two radios with the same parent are
        // auto-exclusive, so checking one unchecks the other.
        if (choice) (*choice == Mode::Verify ? verify_ : sign_)->setChecked(true);
    }

private:
    void chosen(bool on, Mode mode) {
        if (!on) return;
        logic_.choose(mode);
        notifyStateChanged();
    }

    SignOrVerifyLogic logic_;
    QRadioButton* sign_ = nullptr;
    QRadioButton* verify_ = nullptr;
};

}  // namespace

std::unique_ptr<PageView> makeSignOrVerifyView(WizardModel& model, MessageSink& messages) {
    return std::make_unique<SignOrVerifyView>(model, messages);
}

}  // namespace zv::wizard
