/*
 * Builds the wizard dialog around a WizardFlow. It creates one view per page, hands their logic
 * objects to the flow, and from then on mirrors the flow's state. Each button press calls the
 * flow. When the flow reports a page change, showCurrent shows only the current view and picks the
 * cover layout (whole sheet over the watermark) or the inner layout (header band, line and inset
 * page), then refreshes the view and the buttons. Views also call updateButtons through their
 * state-changed callback. The sheet's size is fixed once, from the minimum sizes of all views.
 */
#include "wizard/WizardFrame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/DialogUnits.h"
#include "wizard/PageViews.h"
#include "wizard/RunViews.h"
#include "wizard/WizardImages.h"

namespace zv::wizard {

// The page area: the current page, and on cover pages the white sheet with
// the watermark under it (the cover pages leave their left part free).
class SheetBody : public QWidget {
public:
    using QWidget::QWidget;

    void setCover(bool cover) {
        // Repaints at once, because the white fill and the watermark are drawn only for cover
        // pages.
        cover_ = cover;
        update();
    }
    void setWatermarkWidth(int width) { watermarkWidth_ = width; }

protected:
    void paintEvent(QPaintEvent*) override {
        // Inner pages leave the body unpainted, so the window's usual background shows around
        // them.
        if (!cover_) return;
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QSize size(watermarkWidth_, height());
        // The watermark is rebuilt only when the sheet height or the set width changes; otherwise
        // the cached pixmap is reused.
        if (watermark_.size() != size) watermark_ = watermarkImage(size);
        painter.drawPixmap(0, 0, watermark_);
    }

private:
    bool cover_ = false;
    int watermarkWidth_ = 0;
    QPixmap watermark_;
};

namespace {

QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }

QPushButton* button(const char16_t* caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(qt(caption), parent);
    b->setObjectName(QLatin1String(name));
    // Without autoDefault, only the button that updateButtons makes default answers Enter.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

WizardFrame::ViewMaker WizardFrame::pageViews() {
    return [](PageId id, WizardModel& model, MessageSink& messages) -> std::unique_ptr<PageView> {
        switch (id) {
            case PageId::Welcome:
                return makeWelcomeView(model, messages);
            case PageId::SignOrVerify:
                return makeSignOrVerifyView(model, messages);
            case PageId::Folders:
                return makeFoldersView(model, messages);
            case PageId::Certificate:
                return makeCertificateView(model, messages);
            case PageId::Format:
                return makeFormatView(model, messages);
            case PageId::Appearance:
                return makeAppearanceView(model, messages);
            case PageId::Reason:
                return makeReasonView(model, messages);
            case PageId::Requirements:
                return makeRequirementsView(model, messages);
            case PageId::Progress:
            case PageId::Finish:
                // Progress and Finish give nullptr here because the frame builds those two views
                // itself, with the batch job and the opener.
                break;
        }
        return nullptr;
    };
}

WizardFrame::WizardFrame(WizardModel& model, std::unique_ptr<BatchJob> job, FinishLogic::Opener opener,
                         const ViewMaker& makeView, QWidget* parent)
    : QDialog(parent), model_(model), messages_(this) {
    setObjectName(QStringLiteral("wizard"));
    setWindowTitle(qt(kWizardCaption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    body_ = new SheetBody(this);
    body_->setObjectName(QStringLiteral("sheet"));

    // The maker is called for ids from Welcome up to Requirements, so those ids must come before
    // Progress and Finish in the enum.
    for (int id = static_cast<int>(PageId::Welcome); id <= static_cast<int>(PageId::Requirements); ++id)
        views_[static_cast<PageId>(id)] = makeView(static_cast<PageId>(id), model_, messages_);
    views_[PageId::Progress] = makeProgressView(model_, messages_, std::move(job), makeQtUiQueue());
    views_[PageId::Finish] = makeFinishView(model_, messages_, std::move(opener));

    std::vector<PageLogic*> logics;
    // views_ is a std::map, so the logics reach the flow in PageId order.
    for (auto& [id, view] : views_) {
        view->setParent(body_);
        view->hide();
        // Any page edit re-evaluates the buttons; updateButtons ignores calls made before flow_
        // exists.
        view->setStateChanged([this] { updateButtons(); });
        if (view->logic().isCover())
            if (auto* title = view->findChild<QLabel*>(QStringLiteral("title"))) title->setFont(coverTitleFont());
        logics.push_back(&view->logic());
    }
    // The flow keeps non-owning pointers to the logics held inside views_.
    flow_ = std::make_unique<WizardFlow>(model_, messages_, logics);

    // The header band of the inner pages.
    header_ = new QWidget(body_);
    header_->setObjectName(QStringLiteral("header"));
    header_->setAutoFillBackground(true);
    QPalette white = header_->palette();
    white.setColor(QPalette::Window, Qt::white);
    header_->setPalette(white);
    title_ = new QLabel(header_);
    title_->setObjectName(QStringLiteral("headerTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    subtitle_ = new QLabel(header_);
    subtitle_->setObjectName(QStringLiteral("headerSubtitle"));
    subtitle_->setWordWrap(true);
    subtitle_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* picture = new QLabel(header_);
    const ui::DialogUnits du(font());
    // At least 49 pixels, so the picture stays legible with small fonts.
    const int side = std::max(49, du.y(28));
    picture->setPixmap(headerImage(side));
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(du.x(10), du.y(5), du.x(6), du.y(5));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(du.y(2));
    texts->addWidget(title_);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(du.x(10));
    indented->addWidget(subtitle_, 1);
    texts->addLayout(indented);
    texts->addStretch(1);
    headerLayout->addLayout(texts, 1);
    headerLayout->addSpacing(du.x(6));
    headerLayout->addWidget(picture, 0, Qt::AlignVCenter);
    headerLine_ = new QFrame(body_);
    headerLine_->setFrameShape(QFrame::HLine);
    headerLine_->setFrameShadow(QFrame::Sunken);

    // The sheet holds the largest page of either kind.
    int width = du.x(317 + 14);
    int coverHeight = 0;
    int innerHeight = 0;
    for (auto& [id, view] : views_) {
        const QSize least = view->minimumSizeHint().expandedTo(view->minimumSize());
        // Inner pages add 14 units for their left and right margins; cover pages fill the whole
        // width.
        width = std::max(width, least.width() + (view->logic().isCover() ? 0 : du.x(14)));
        (view->logic().isCover() ? coverHeight : innerHeight) =
            std::max(view->logic().isCover() ? coverHeight : innerHeight, least.height());
    }
    const int headerHeight = du.y(40);
    // An inner page needs the header, the 2-pixel line and 4 units above and below it. For
    // example, if du.y(40) is 65, du.y(8) is 13 and the tallest inner page is 300 px, the need is
    // 65+2+13+300 = 380, which is then compared with the tallest cover.
    body_->setFixedSize(width, std::max(coverHeight, headerHeight + 2 + du.y(8) + innerHeight));
    // 108 units is narrower than the 115 units the cover page keeps free, so its text never lies
    // over the watermark.
    body_->setWatermarkWidth(du.x(108));

    back_ = button(kBackCaption, "backButton", this);
    next_ = button(kNextCaption, "nextButton", this);
    finish_ = button(kFinishCaption, "finishButton", this);
    cancel_ = button(kCancelCaption, "cancelButton", this);
    connect(back_, &QPushButton::clicked, this, [this] { back(); });
    connect(next_, &QPushButton::clicked, this, [this] { next(); });
    connect(finish_, &QPushButton::clicked, this, [this] { finish(); });
    // Cancel goes through reject(), the same path as Esc and the window's close, so the flow can
    // refuse.
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });

    auto* bottomLine = new QFrame(this);
    bottomLine->setFrameShape(QFrame::HLine);
    bottomLine->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(du.x(7), du.y(3), du.x(7), du.y(7));
    buttons->setSpacing(0);
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(finish_);
    buttons->addSpacing(du.x(7));
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The dialog takes exactly the fixed sheet plus the button row and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(body_);
    layout->addWidget(bottomLine);
    layout->addLayout(buttons);

    // Started only once the views, header and buttons exist, since showCurrent and updateButtons
    // use all of them.
    flow_->start();
    showCurrent();
}

WizardFrame::~WizardFrame() {
    // The pages' logic goes before the flow and the sink they use.
    for (auto& [id, view] : views_) view->setStateChanged({});
    views_.clear();
}

void WizardFrame::layoutSheet() {
    const ui::DialogUnits du(font());
    const QRect area = body_->rect();
    PageView& view = *views_.at(flow_->current());
    // A cover view takes the whole body. The header widgets keep their place, and showCurrent
    // hides them.
    if (flow_->currentPage().isCover()) {
        view.setGeometry(area);
        return;
    }
    const int headerHeight = du.y(40);
    header_->setGeometry(0, 0, area.width(), headerHeight);
    headerLine_->setGeometry(0, headerHeight, area.width(), 2);
    // The inner page starts 4 units below the header and its 2-pixel line. It is inset 7 units on
    // each side and leaves 4 units at the bottom.
    const int top = headerHeight + 2 + du.y(4);
    view.setGeometry(du.x(7), top, area.width() - du.x(14), area.height() - top - du.y(4));
}

void WizardFrame::showCurrent() {
    const bool cover = flow_->currentPage().isCover();
    // Only the current view is visible; the others stay parented to the body.
    for (auto& [id, view] : views_) view->setVisible(id == flow_->current());
    header_->setVisible(!cover);
    headerLine_->setVisible(!cover);
    body_->setCover(cover);
    // Title and subtitle are set even for cover pages, where the header is hidden.
    title_->setText(qt(flow_->currentPage().title()));
    subtitle_->setText(qt(flow_->currentPage().subtitle()));
    layoutSheet();
    // Lets the view pull state that its logic's create or activate, run by the flow just before,
    // may have changed.
    views_.at(flow_->current())->refresh();
    updateButtons();
}

void WizardFrame::updateButtons() {
    // Views may signal a state change during construction, before flow_ exists.
    if (!flow_) return;
    const unsigned enabled = flow_->buttons();
    const bool finishing = (enabled & FinishButton) != 0;
    back_->setEnabled((enabled & BackButton) != 0);
    next_->setEnabled((enabled & NextButton) != 0);
    next_->setText(qt(flow_->nextCaption()));
    // Finish takes the place of Next on the page that ends the wizard.
    next_->setVisible(!finishing);
    finish_->setVisible(finishing);
    finish_->setEnabled(finishing);
    cancel_->setText(qt(flow_->cancelCaption()));
    cancel_->setEnabled(flow_->cancelEnabled());
    (finishing ? finish_ : next_)->setDefault(true);
    auto* batch = dynamic_cast<BatchStop*>(&flow_->currentPage());
    // The wait cursor shows while the current page reports a pending stop.
    if (batch != nullptr && batch->stopPending())
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void WizardFrame::next() {
    // Even when the move is refused, the buttons are updated, since the page's next() may have
    // changed its state.
    if (flow_->next())
        showCurrent();
    else
        updateButtons();
}

void WizardFrame::back() {
    if (flow_->back())
        showCurrent();
    else
        updateButtons();
}

void WizardFrame::finish() {
    // A refused finish leaves the dialog open and the buttons as they are.
    if (flow_->finish()) accept();
}

void WizardFrame::reject() {
    // Only a true answer closes the dialog. Otherwise the button row is updated, for example to
    // show the wait cursor after a confirmed stop.
    if (flow_->cancel()) {
        QDialog::reject();
        return;
    }
    updateButtons();
}

}  // namespace zv::wizard
