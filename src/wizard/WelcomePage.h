#pragma once

#include "wizard/PageLogic.h"

namespace zv::wizard {

// The cover page: what the wizard does, and the box that hides the page
// the next time the wizard starts.
class WelcomeLogic : public PageLogic {
public:
    using PageLogic::PageLogic;

    PageId id() const override { return PageId::Welcome; }
    bool isCover() const override { return true; }
    void create() override { hide_ = model_.hideStartPage; }
    unsigned buttons() const override { return NextButton; }
    bool next() override;

    bool hideNextTime() const { return hide_; }
    void setHideNextTime(bool hide) { hide_ = hide; }

private:
    bool hide_ = false;
};

}  // namespace zv::wizard
