// Page 6's widgets over AppearanceLogic.
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "ui/DialogRunner.h"
#include "ui/DialogUnits.h"
#include "wizard/AppearanceLogic.h"
#include "wizard/PageViews.h"
#include "wizard/ViewSync.h"

namespace zv::wizard {
namespace {

using Choice = AppearanceLogic::Choice;
using Field = AppearanceLogic::Field;

// Qt reads a filter's patterns from its last parentheses, split at blanks;
// with the details hidden the list shows only the name in front of them.
const QString kJpegFilter = QStringLiteral("JPEG (*.jpg; *.jpeg) (*.jpg *.jpeg)");

// Opens in the folder of the current logo path, or in the dialog's default folder when the path is
// empty. Returns nullopt when the user cancels or selects nothing, and otherwise the first
// selected file. ExistingFile allows only a file that exists.
std::optional<QString> chooseJpeg(QWidget* parent, const QString& current) {
    QFileDialog dialog(parent, QString(), current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
                       kJpegFilter);
    dialog.setObjectName(QStringLiteral("logoFile"));
    // Qt's own dialog, so that a scripted run can drive it like the others.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ui::runDialog(dialog, 0) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// Widgets over an AppearanceLogic that owns the page's state. Typing goes to the logic through
// textEdited and clicks go through choose(), and refresh() writes the logic's state back into
// every widget.
class AppearanceView : public PageView {
public:
    AppearanceView(WizardModel& model, MessageSink& messages) : logic_(model, messages) {
        setObjectName(QStringLiteral("appearancePage"));
        const ui::DialogUnits du(font());
        setMinimumSize(du.x(317), du.y(172));
        resize(minimumSize());

        // The radio buttons have the page as their parent, not the group box, which only frames
        // them. Because all three share that parent, Qt's auto-exclusivity lets only one of them
        // be checked.
        auto* group = new QGroupBox(QStringLiteral("Визуализация подписи"), this);
        group->setGeometry(du.rect(7, 4, 303, 164));
        none_ = new QRadioButton(QStringLiteral("Отсутствует"), this);
        none_->setGeometry(du.rect(16, 17, 280, 10));
        statutory_ = new QRadioButton(QStringLiteral("В соответствии с 63-ФЗ"), this);
        statutory_->setGeometry(du.rect(16, 30, 280, 10));
        template_ = new QRadioButton(QStringLiteral("По предустановленному шаблону"), this);
        template_->setGeometry(du.rect(16, 43, 280, 10));

        const auto label = [&](const char16_t* text, QRect where) {
            auto* widget = new QLabel(QString::fromUtf16(text), this);
            widget->setGeometry(where);
            return widget;
        };
        // Stores each edit at its Field's index in edits_, which is how refresh() pairs edits with
        // texts. textEdited fires for user edits only, not for setText, so refresh() never sends
        // text back into the logic. The digit-only validator accepts no sign.
        const auto edit = [&](Field field, const char* name, QRect where, bool digitsOnly) {
            auto* widget = new QLineEdit(this);
            widget->setObjectName(QLatin1String(name));
            widget->setGeometry(where);
            if (digitsOnly)
                widget->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), widget));
            edits_[static_cast<std::size_t>(field)] = widget;
            connect(widget, &QLineEdit::textEdited, this,
                    [this, field](const QString& text) { logic_.setText(field, text.toStdU16String()); });
            return widget;
        };

        // The buddy lets the caption's mnemonic move focus to the edit. Both widgets are returned
        // so that they can be shown and hidden together.
        const auto withBuddy = [](QLabel* caption, QLineEdit* field) {
            caption->setBuddy(field);
            return std::vector<QWidget*>{caption, field};
        };
        // placement_ gathers the page-number row, the coordinates caption and the four number
        // rows. All of them follow placementShown().
        placement_ = withBuddy(label(u"Номер страницы:", du.rect(16, 62, 80, 8)),
                               edit(Field::PageNumber, "pageNumber", du.rect(100, 60, 40, 12), false));
        placement_.push_back(label(u"Координаты нижнего левого угла подписи:", du.rect(16, 80, 280, 8)));
        const struct {
            Field field;
            const char16_t* caption;
            const char* name;
            int left;
            int top;
        } numbers[] = {
            {Field::X, u"X:", "coordX", 26, 94},
            {Field::Width, u"Ширина:", "appearanceWidth", 150, 94},
            {Field::Y, u"Y:", "coordY", 26, 110},
            {Field::Height, u"Высота:", "appearanceHeight", 150, 110},
        };
        // Each caption sits 2 units below its edit's top, and the edit starts 46 units to the
        // right. X, for example, puts its caption at (26, 96) and its edit at (72, 94).
        for (const auto& number : numbers) {
            for (QWidget* widget :
                 withBuddy(label(number.caption, du.rect(number.left, number.top + 2, 44, 8)),
                           edit(number.field, number.name, du.rect(number.left + 46, number.top, 50, 12), true)))
                placement_.push_back(widget);
        }
        // The template row and the logo row share one place.
        templateRow_ = withBuddy(label(u"Имя шаблона:", du.rect(16, 136, 60, 8)),
                                 edit(Field::Template, "templateName", du.rect(78, 134, 222, 12), false));
        // The logo edit is narrower than the template edit so that "Изменить..." fits at 246 in
        // the same row.
        logoRow_ = withBuddy(label(u"Логотип:", du.rect(16, 136, 60, 8)),
                             edit(Field::Logo, "logoPath", du.rect(78, 134, 164, 12), false));
        auto* changeLogo = new QPushButton(QStringLiteral("Изменить..."), this);
        changeLogo->setGeometry(du.rect(246, 133, 54, 14));
        logoRow_.push_back(changeLogo);

        widenToTexts(this);

        none_->setObjectName(QStringLiteral("appearanceNone"));
        statutory_->setObjectName(QStringLiteral("appearanceStatutory"));
        template_->setObjectName(QStringLiteral("appearanceTemplate"));
        changeLogo->setObjectName(QStringLiteral("changeLogo"));

        // clicked also fires when the user clicks the radio that is already checked, so the layout
        // rule runs again, as choose() expects. After refresh(), notifyStateChanged() passes the
        // new button state on.
        const std::pair<QRadioButton*, Choice> choices[] = {
            {none_, Choice::None}, {statutory_, Choice::Statutory}, {template_, Choice::Template}};
        for (const auto& [button, choice] : choices) {
            // The init-capture copies the structured binding's value into the lambda.
            connect(button, &QRadioButton::clicked, this, [this, choice = choice] {
                logic_.choose(choice);
                refresh();
                notifyStateChanged();
            });
        }
        connect(changeLogo, &QPushButton::clicked, this, [this] { onChangeLogo(); });
    }

    PageLogic& logic() override { return logic_; }

    // Checks the radio for the logic's choice, fills all seven edits, then shows only the rows
    // that choice uses.
    void refresh() override {
        switch (logic_.choice()) {
            case Choice::None:
                showChecked(none_, true);
                break;
            case Choice::Statutory:
                showChecked(statutory_, true);
                break;
            case Choice::Template:
                showChecked(template_, true);
                break;
        }
        // The cast relies on edits_ being filled in Field order.
        for (std::size_t i = 0; i < edits_.size(); ++i) showText(edits_[i], logic_.text(static_cast<Field>(i)));
        for (QWidget* widget : placement_) widget->setVisible(logic_.placementShown());
        for (QWidget* widget : templateRow_) widget->setVisible(logic_.templateShown());
        for (QWidget* widget : logoRow_) widget->setVisible(logic_.logoShown());
    }

private:
    // On cancel nothing changes. A chosen path goes into the logic and is shown. The buttons do
    // not depend on the logo, so the wizard is not notified.
    void onChangeLogo() {
        const auto path = chooseJpeg(this, qtText(logic_.text(Field::Logo)));
        if (!path) return;
        logic_.setText(Field::Logo, path->toStdU16String());
        refresh();
    }

    AppearanceLogic logic_;
    QRadioButton* none_ = nullptr;
    QRadioButton* statutory_ = nullptr;
    QRadioButton* template_ = nullptr;
    // One entry per Field, at the Field's index.
    std::array<QLineEdit*, 7> edits_{};
    std::vector<QWidget*> placement_;
    std::vector<QWidget*> templateRow_;
    std::vector<QWidget*> logoRow_;
};

}  // namespace

std::unique_ptr<PageView> makeAppearanceView(WizardModel& model, MessageSink& messages) {
    return std::make_unique<AppearanceView>(model, messages);
}

}  // namespace zv::wizard
