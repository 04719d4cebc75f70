// Page 5's widgets over FormatLogic.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

#include "ui/DialogUnits.h"
#include "ui/SelectTspAddress.h"
#include "wizard/FormatLogic.h"
#include "wizard/PageViews.h"
#include "wizard/ViewSync.h"

namespace zv::wizard {
namespace {

using Permission = FormatLogic::Permission;

// The page's widgets over a FormatLogic it owns; user clicks and edits go to the logic through
// act(), and refresh() copies the logic's state back into the widgets.
class FormatView : public PageView {
public:
    FormatView(WizardModel& model, MessageSink& messages) : logic_(model, messages) {
        setObjectName(QStringLiteral("formatPage"));
        // Positions are given in dialog units scaled by this font, so the layout grows with the
        // font; the page is never smaller than 317 by 172 units.
        const ui::DialogUnits du(font());
        setMinimumSize(du.x(317), du.y(172));
        resize(minimumSize());

        // The group box is only a frame: the widgets drawn over it are children of the page, not
        // of the box.
        auto* format = new QGroupBox(QStringLiteral("Формат подписи"), this);
        format->setGeometry(du.rect(5, 4, 307, 70));
        timestamp_ = new QCheckBox(QStringLiteral("Добавить штамп времени"), this);
        timestamp_->setGeometry(du.rect(12, 16, 280, 10));
        auto* addressLabel = new QLabel(QStringLiteral("Адрес службы штампов времени:"), this);
        addressLabel->setGeometry(du.rect(24, 30, 220, 8));
        address_ = new QLineEdit(this);
        address_->setGeometry(du.rect(24, 40, 226, 12));
        change_ = new QPushButton(QStringLiteral("Изменить"), this);
        change_->setGeometry(du.rect(256, 39, 50, 14));
        proof_ = new QCheckBox(QStringLiteral("Добавить доказательства подлинности"), this);
        proof_->setGeometry(du.rect(12, 58, 280, 10));
        addressLabel->setBuddy(address_);

        auto* kind = new QGroupBox(QStringLiteral("Тип подписи"), this);
        kind->setGeometry(du.rect(5, 78, 307, 30));
        ordinary_ = new QRadioButton(QStringLiteral("Обычная подпись"), this);
        ordinary_->setGeometry(du.rect(12, 91, 130, 10));
        certifying_ = new QRadioButton(QStringLiteral("Сертифицирующая подпись"), this);
        certifying_->setGeometry(du.rect(150, 91, 150, 10));
        auto* kinds = new QButtonGroup(this);
        kinds->addButton(ordinary_);
        kinds->addButton(certifying_);

        // The permissions group and the lock box take turns at the bottom.
        permissions_ = new QGroupBox(QStringLiteral("Действия, разрешенные после сертификации"), this);
        permissions_->setGeometry(du.rect(5, 112, 307, 56));
        // The permission radios are children of the group box, so their geometry must be relative
        // to it; shifting the page-unit rectangle by the group's position keeps their coordinates
        // in the same page units as the other widgets.
        const auto inGroup = [&](int left, int top, int width, int height) {
            return du.rect(left, top, width, height).translated(-permissions_->pos());
        };
        comments_ = new QRadioButton(
            QStringLiteral("Комментарии, заполнение полей форм и использование цифровых подписей "), permissions_);
        comments_->setGeometry(inGroup(10, 124, 298, 10));
        formFilling_ =
            new QRadioButton(QStringLiteral("Заполнение полей форм и использование цифровых подписей"), permissions_);
        formFilling_->setGeometry(inGroup(10, 138, 298, 10));
        noChanges_ = new QRadioButton(QStringLiteral("Изменения запрещены"), permissions_);
        noChanges_->setGeometry(inGroup(10, 152, 298, 10));
        lock_ = new QCheckBox(QStringLiteral(" Блокировать документ после подписания"), this);
        // The lock box sits in the page at the same spot as the first permission radio; refresh()
        // shows exactly one of them.
        lock_->setGeometry(du.rect(10, 124, 298, 10));

        widenToTexts(this);

        timestamp_->setObjectName(QStringLiteral("timestamp"));
        address_->setObjectName(QStringLiteral("tspAddress"));
        change_->setObjectName(QStringLiteral("changeTsp"));
        proof_->setObjectName(QStringLiteral("proof"));
        ordinary_->setObjectName(QStringLiteral("ordinary"));
        certifying_->setObjectName(QStringLiteral("certifying"));
        permissions_->setObjectName(QStringLiteral("permissions"));
        comments_->setObjectName(QStringLiteral("permitComments"));
        formFilling_->setObjectName(QStringLiteral("permitFormFilling"));
        noChanges_->setObjectName(QStringLiteral("permitNoChanges"));
        lock_->setObjectName(QStringLiteral("lockAfterSign"));

        // Qt emits clicked and textEdited only for user actions, not for setChecked or setText, so
        // setting the widgets from code does not call back into the logic.
        connect(timestamp_, &QCheckBox::clicked, this, [this](bool on) { act([&] { logic_.setTimestamp(on); }); });
        connect(proof_, &QCheckBox::clicked, this, [this](bool on) { act([&] { logic_.setProof(on); }); });
        connect(address_, &QLineEdit::textEdited, this,
                [this](const QString& text) { act([&] { logic_.setAddress(text.toStdU16String()); }); });
        connect(change_, &QPushButton::clicked, this, [this] { onChange(); });
        connect(ordinary_, &QRadioButton::clicked, this, [this] { act([&] { logic_.setCertifying(false); }); });
        connect(certifying_, &QRadioButton::clicked, this, [this] { act([&] { logic_.setCertifying(true); }); });
        // Each permission radio sends its own enum value; the init-capture copies it into the
        // lambda so every connection keeps its own value after the loop.
        const std::pair<QRadioButton*, Permission> choices[] = {
            {comments_, Permission::Comments},
            {formFilling_, Permission::FormFilling},
            {noChanges_, Permission::NoChanges},
        };
        for (const auto& [button, permission] : choices)
            connect(button, &QRadioButton::clicked, this,
                    [this, permission = permission] { act([&] { logic_.setPermission(permission); }); });
        connect(lock_, &QCheckBox::clicked, this, [this](bool on) { act([&] { logic_.setLock(on); }); });
    }

    PageLogic& logic() override { return logic_; }

    // Rereads every shown value from the logic; it runs after each user action too, since one
    // change can move others, e.g. unchecking the time stamp also clears and disables the proof
    // box.
    void refresh() override {
        showChecked(timestamp_, logic_.timestamp());
        showText(address_, logic_.address());
        showChecked(proof_, logic_.proof());
        const bool details = logic_.timestampDetailsEnabled();
        for (QWidget* widget :
             {static_cast<QWidget*>(address_), static_cast<QWidget*>(change_), static_cast<QWidget*>(proof_)})
            widget->setEnabled(details);

        // Only the chosen kind is checked; the button group unchecks its partner.
        showChecked(logic_.certifying() ? certifying_ : ordinary_, true);
        // The switch covers all three permissions, so exactly one radio in the group ends up
        // checked.
        switch (logic_.permission()) {
            case Permission::Comments:
                showChecked(comments_, true);
                break;
            case Permission::FormFilling:
                showChecked(formFilling_, true);
                break;
            case Permission::NoChanges:
                showChecked(noChanges_, true);
                break;
        }
        showChecked(lock_, logic_.lock());
        // The permissions group and the lock box share one area, so one of them is always hidden.
        permissions_->setVisible(logic_.permissionsShown());
        lock_->setVisible(!logic_.permissionsShown());
    }

private:
    // Applies the change, redraws from the logic, then tells the frame, which may enable Next:
    // e.g. typing the first character of an address while the stamp is on turns Back-only into
    // Back and Next.
    template <typename Change>
    void act(Change change) {
        change();
        refresh();
        notifyStateChanged();
    }

    void onChange() {
        QString address;
        // Any result other than 1 from the selection dialog leaves the address unchanged.
        if (SelectTSPAddress(this, address) != 1) return;
        act([&] { logic_.setAddress(address.toStdU16String()); });
    }

    // The widgets are owned through their Qt parents, this page or the permissions group; the
    // pointers below only reach them.
    FormatLogic logic_;
    QCheckBox* timestamp_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* change_ = nullptr;
    QCheckBox* proof_ = nullptr;
    QRadioButton* ordinary_ = nullptr;
    QRadioButton* certifying_ = nullptr;
    QGroupBox* permissions_ = nullptr;
    QRadioButton* comments_ = nullptr;
    QRadioButton* formFilling_ = nullptr;
    QRadioButton* noChanges_ = nullptr;
    QCheckBox* lock_ = nullptr;
};

}  // namespace

// The returned view owns its logic; both work on the shared model and message sink passed here.
std::unique_ptr<PageView> makeFormatView(WizardModel& model, MessageSink& messages) {
    return std::make_unique<FormatView>(model, messages);
}

}  // namespace zv::wizard
