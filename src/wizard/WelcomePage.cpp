/*
 * Builds the wizard's cover page as a fixed layout of labels, bullet marks, an icon and a check
 * box, all placed in dialog units. The left strip is left free for the watermark the frame paints.
 * The check box writes into WelcomeLogic's hide flag, and refresh copies the flag back into the
 * box. next() stores the flag in the model's hideStartPage, which WizardFlow::order reads to put
 * the mode page first.
 */
#include "wizard/WelcomePage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "ui/DialogUnits.h"
#include "wizard/PageView.h"
#include "wizard/PageViews.h"

namespace zv::wizard {

// The box's state reaches the model only when the user leaves with Next; toggling alone changes
// just the logic's copy. Moving on is always allowed.
bool WelcomeLogic::next() {
    model_.hideStartPage = hide_;
    return true;
}

namespace {

// A small dark square in front of each thing the wizard helps with.
QPixmap bullet(int size) {
    // Filled transparent so only the drawn circle shows over the label. The half-pixel inset and
    // the size-1 diameter keep the antialiased edge inside the pixmap.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x3f, 0x7a));
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    return pixmap;
}

// The left part of the page (up to 115 du) stays free for the sheet's
// watermark: the view does not paint its own background.
class WelcomeView : public PageView {
public:
    WelcomeView(WizardModel& model, MessageSink& messages) : logic_(model, messages) {
        setObjectName(QStringLiteral("welcomePage"));
        // Dialog units follow the font, so the page scales with it. The frame reads this minimum
        // size when it sizes the sheet.
        const ui::DialogUnits du(font());
        setMinimumSize(du.x(317), du.y(227));

        auto* title =
            new QLabel(QStringLiteral("Мастер пакетной работы с электронной подписью в документах PDF"), this);
        // The frame finds this label by its object name and replaces its font with the cover title
        // font, so the font set here is only a fallback.
        title->setObjectName(QStringLiteral("title"));
        QFont big = title->font();
        big.setBold(true);
        big.setPointSize(12);
        title->setFont(big);
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Taller than the 24 du the title was drawn in: in the desktop's fonts
        // the bold 12-point title takes three lines.
        title->setGeometry(du.rect(115, 5, 198, 33));

        label(QStringLiteral("Этот мастер помогает:"), du.rect(115, 40, 195, 12));
        // At least 5 pixels, so the mark stays visible with small fonts where 4 dialog units round
        // lower.
        const int dot = std::max(5, du.x(4));
        const struct {
            const char16_t* text;
            QRect bulletAt, textAt;
        } points[] = {
            {u"Создавать электронную подпись для нескольких документов PDF.", du.rect(115, 59, 7, 7),
             du.rect(122, 56, 188, 24)},
            {u"Создавать сертифицирующую электронную подпись для нескольких документов PDF.", du.rect(115, 84, 7, 7),
             du.rect(122, 81, 188, 24)},
            {u"Проверять электронную подпись и сертифицирующую электронную подпись в пакете документов PDF.",
             du.rect(115, 110, 7, 7), du.rect(121, 107, 188, 27)},
        };
        for (const auto& point : points) {
            auto* mark = new QLabel(this);
            mark->setPixmap(bullet(dot));
            mark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            mark->setGeometry(point.bulletAt);
            label(QString::fromUtf16(point.text), point.textAt);
        }

        auto* icon = new QLabel(this);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
        icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The icon stays 32 by 32 pixels, while its position follows dialog units.
        icon->setGeometry(du.x(115), du.y(141), 32, 32);
        label(
            QStringLiteral("Cоздание или проверка ЭП для пакета документов PDF также могут быть запущены из командной "
                           "строки. Подробнее см. в документации."),
            du.rect(152, 138, 163, 37));

        hide_ = new QCheckBox(QStringLiteral(" Не показывать эту страницу"), this);
        hide_->setObjectName(QStringLiteral("hideStartPage"));
        hide_->setGeometry(du.rect(115, 193, 160, 10));
        // refresh's setChecked also fires toggled, but it only writes back the value it just read.
        connect(hide_, &QCheckBox::toggled, this, [this](bool on) { logic_.setHideNextTime(on); });

        label(QStringLiteral("Для продолжения нажмите кнопку \"Далее\"."), du.rect(115, 210, 174, 8));
    }

    PageLogic& logic() override { return logic_; }
    // Runs each time the frame shows the page. After create() this brings the model's stored flag
    // into the box.
    void refresh() override { hide_->setChecked(logic_.hideNextTime()); }

private:
    // Each text block is a word-wrapped, top-left aligned label in a fixed rectangle, owned by the
    // view through its parent.
    void label(const QString& text, const QRect& at) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(at);
    }

    WelcomeLogic logic_;
    QCheckBox* hide_ = nullptr;
};

}  // namespace

// The factory the frame's pageViews uses; the view type itself stays private to this file.
std::unique_ptr<PageView> makeWelcomeView(WizardModel& model, MessageSink& messages) {
    return std::make_unique<WelcomeView>(model, messages);
}

}  // namespace zv::wizard
