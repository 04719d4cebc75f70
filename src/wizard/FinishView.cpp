/*
 * Qt view of the finish page: it places a fixed cover layout in dialog units, forwards the two
 * open buttons to FinishLogic, and in refresh copies the logic's summary, success flag and status
 * text into its widgets. desktopOpener supplies the opener, which hands a path to the desktop's
 * default program as a local file URL.
 */
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include "ui/DialogUnits.h"
#include "wizard/RunViews.h"
#include "wizard/WizardImages.h"

namespace zv::wizard {
namespace {

QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }

// A cover page: the left part stays free for the sheet's watermark.
class FinishView : public PageView {
public:
    FinishView(WizardModel& model, MessageSink& messages, FinishLogic::Opener opener)
        : logic_(model, messages, std::move(opener)) {
        setObjectName(QStringLiteral("finishPage"));
        const ui::DialogUnits du(font());
        // Sizes and positions come from dialog units of the page font, so the layout scales with
        // that font.
        setMinimumSize(du.x(317), du.y(216));

        auto* title = new QLabel(qt(kFinishTitle), this);
        title->setObjectName(QStringLiteral("title"));
        title->setFont(coverTitleFont());
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        title->setGeometry(du.rect(115, 8, 195, 24));

        summary_ = new QPlainTextEdit(this);
        summary_->setObjectName(QStringLiteral("summary"));
        summary_->setReadOnly(true);
        summary_->setGeometry(du.rect(115, 38, 195, 92));

        auto* openLog = new QPushButton(QStringLiteral("Открыть журнал"), this);
        openLog->setObjectName(QStringLiteral("openLog"));
        openLog->setGeometry(du.rect(115, 136, 150, 14));
        connect(openLog, &QPushButton::clicked, this, [this] { logic_.openLog(); });

        auto* openSigned = new QPushButton(QStringLiteral("Открыть подписанные документы"), this);
        openSigned->setObjectName(QStringLiteral("openSigned"));
        openSigned->setGeometry(du.rect(115, 154, 150, 14));
        connect(openSigned, &QPushButton::clicked, this, [this] { logic_.openSignedDocuments(); });

        // The outcome as icon and line; kept hidden, the summary says it.
        icon_ = new QLabel(this);
        icon_->setObjectName(QStringLiteral("statusIcon"));
        // The icon's width and height are in pixels, matching the 32×32 pixmap set in refresh,
        // while its position is in dialog units.
        icon_->setGeometry(du.x(115), du.y(176), 32, 32);
        icon_->hide();
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("statusLine"));
        status_->setGeometry(du.rect(140, 180, 170, 10));
        status_->hide();

        auto* close = new QLabel(QStringLiteral("Чтобы закрыть окно нажмите кнопку \"Готово\"."), this);
        close->setGeometry(du.rect(115, 200, 195, 10));
    }

    PageLogic& logic() override { return logic_; }

    void refresh() override {
        // The logic joins lines with CRLF, and these are turned into plain newlines before the
        // text reaches the edit.
        summary_->setPlainText(qt(logic_.summary()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // A success shows the style's apply icon, a failure its critical-message icon.
        const auto kind = logic_.succeeded() ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical;
        icon_->setPixmap(style()->standardIcon(kind).pixmap(32, 32));
        status_->setText(qt(logic_.statusText()));
    }

private:
    FinishLogic logic_;
    QPlainTextEdit* summary_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace

std::unique_ptr<PageView> makeFinishView(WizardModel& model, MessageSink& messages, FinishLogic::Opener opener) {
    return std::make_unique<FinishView>(model, messages, std::move(opener));
}

FinishLogic::Opener desktopOpener() {
    return [](const std::u16string& path) {
        // The path becomes a file URL, so both folders and files open in whatever the desktop
        // associates with them.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(path)));
    };
}

}  // namespace zv::wizard
