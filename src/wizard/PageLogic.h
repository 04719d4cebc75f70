#pragma once

#include <string>

#include "wizard/MessageSink.h"
#include "wizard/WizardModel.h"
#include "wizard/WizardTypes.h"

namespace zv::wizard {

// The state and rules of one page, apart from any window. The frame calls
// create() before the first activation, activate() on every activation,
// and next()/back() when the user leaves the page with those buttons; the
// page's view mirrors the state and hands the user's edits to the logic as
// they happen (so the "data exchange" is already done when next() runs).
class PageLogic {
public:
    PageLogic(WizardModel& model, MessageSink& messages) : model_(model), messages_(messages) {}
    virtual ~PageLogic() = default;
    PageLogic(const PageLogic&) = delete;
    PageLogic& operator=(const PageLogic&) = delete;

    virtual PageId id() const = 0;
    virtual bool isCover() const { return false; }
    // Header texts of an inner page (they may follow the mode).
    virtual std::u16string title() const { return {}; }
    virtual std::u16string subtitle() const { return {}; }

    // The first activation; before activate().
    virtual void create() {}
    virtual void activate() {}
    // The sheet's buttons the page enables now (Buttons bits).
    virtual unsigned buttons() const = 0;
    // The caption of the Next button while the page is shown; empty keeps
    // the frame's own.
    virtual std::u16string nextCaption() const { return {}; }

    // Next: checks and saves; false keeps the page (after any message).
    virtual bool next() { return true; }
    // Back: saves what the page saves when left backwards.
    virtual void back() {}

protected:
    WizardModel& model_;
    MessageSink& messages_;
};

}  // namespace zv::wizard
