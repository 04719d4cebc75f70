#pragma once

#include <gtest/gtest.h>

#include "RecordingSink.h"
#include "wizard/WizardModel.h"
#include "wizard/WizardTypes.h"

namespace zv::wizard::test {

inline constexpr unsigned kBackOnly = BackButton;
inline constexpr unsigned kBackNext = BackButton | NextButton;

// One page's logic over its own model, with the messages it shows kept.
template <typename Logic>
class PageLogicFixture : public ::testing::Test {
protected:
    // The frame's first activation.
    void enter() {
        logic.create();
        logic.activate();
    }

    WizardModel model;
    RecordingSink sink;
    Logic logic{model, sink};
};

}  // namespace zv::wizard::test
