#pragma once

#include <QWidget>
#include <functional>
#include <utility>

namespace zv::wizard {

class PageLogic;

// The widget of one page: it shows its logic's state and hands the user's
// actions to it. The frame calls refresh() after create(), activate() and
// anything else that changed the logic behind the page's back.
class PageView : public QWidget {
public:
    using QWidget::QWidget;

    virtual PageLogic& logic() = 0;
    virtual void refresh() = 0;

    // The frame's hook: called when the page's buttons or Next caption may
    // have changed after a user action.
    void setStateChanged(std::function<void()> hook) { stateChanged_ = std::move(hook); }

protected:
    void notifyStateChanged() {
        if (stateChanged_) stateChanged_();
    }

private:
    std::function<void()> stateChanged_;
};

}  // namespace zv::wizard
