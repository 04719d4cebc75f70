#pragma once

#include "wizard/WizardTypes.h"

namespace zv::wizard {

// Where the page logic sends its message boxes: the wizard's window in the
// program, a recorder in the tests.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows the message with an OK button.
    virtual void show(const Message& message) = 0;
    // Shows the question with Yes and No; true for Yes.
    virtual bool ask(const Message& message) = 0;
};

}  // namespace zv::wizard
