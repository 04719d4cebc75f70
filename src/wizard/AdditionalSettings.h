#pragma once

#include <string>

#include "wizard/WizardTypes.h"

namespace zv::wizard {

class MessageSink;

// What the additional-settings dialog edits.
struct AdditionalValues {
    std::u16string log;
    std::u16string error;
    std::u16string success;  // verifying only
    bool ignoreErrors = false;
    bool overwrite = false;  // RewriteFileOnSign or RewriteFileOnVerify, by mode

    bool operator==(const AdditionalValues&) const = default;
};

// The rules of the additional-settings dialog, apart from its window: the
// rows of the mode, and "ОК", which keeps what it read even when a folder
// check then keeps the dialog open.
class AdditionalSettings {
public:
    AdditionalSettings(Mode mode, AdditionalValues opening, MessageSink& messages);

    Mode mode() const { return mode_; }
    std::u16string errorLabel() const;
    bool successShown() const { return mode_ == Mode::Verify; }

    // The dialog's values: those it opened with until "ОК" reads the controls.
    const AdditionalValues& values() const { return values_; }

    // "ОК": takes the controls' values, then checks the log, error and (when
    // verifying) success folders; false after the message of the first that
    // cannot be created, and the dialog stays open.
    bool accept(const AdditionalValues& read);

private:
    Mode mode_;
    AdditionalValues values_;
    MessageSink& messages_;
};

}  // namespace zv::wizard
