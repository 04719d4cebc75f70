#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "wizard/BatchJob.h"
#include "wizard/FinishLogic.h"
#include "wizard/QtMessageSink.h"
#include "wizard/WizardFlow.h"

class QFrame;
class QLabel;
class QPushButton;

namespace zv::wizard {

class PageView;
class SheetBody;

// The wizard's window: cover pages with the watermark on the left, inner
// pages under a header with the page's title, subtitle and picture, and
// the Back/Next/Finish/Cancel row. It shows what the flow decides.
class WizardFrame : public QDialog {
public:
    // Makes the view of one of the pages 1 to 8.
    using ViewMaker = std::function<std::unique_ptr<PageView>(PageId, WizardModel&, MessageSink&)>;
    // The pages' own views (PageViews.h).
    static ViewMaker pageViews();

    // `job` runs the batch of page 9; `opener` serves page 10's buttons.
    WizardFrame(WizardModel& model, std::unique_ptr<BatchJob> job, FinishLogic::Opener opener,
                const ViewMaker& makeView = pageViews(), QWidget* parent = nullptr);
    ~WizardFrame() override;

    WizardFlow& flow() { return *flow_; }
    PageView& view(PageId id) const { return *views_.at(id); }
    MessageSink& messages() { return messages_; }

    // Cancel and the window's close go through the flow.
    void reject() override;

private:
    void layoutSheet();
    void showCurrent();
    void updateButtons();
    void next();
    void back();
    void finish();

    WizardModel& model_;
    QtMessageSink messages_;
    std::map<PageId, std::unique_ptr<PageView>> views_;
    std::unique_ptr<WizardFlow> flow_;
    SheetBody* body_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QFrame* headerLine_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* finish_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace zv::wizard
