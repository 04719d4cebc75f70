#pragma once

#include <cstdint>
#include <string>

#include "batch/BatchSettings.h"
#include "pki/keys/Cleanse.h"
#include "wizard/WizardTypes.h"

namespace zv::wizard {

// E_FAIL: the result of a batch that has not ended.
inline constexpr std::uint32_t kRunNotEnded = 0x80004005u;
// ERROR_CANCELLED: a batch stopped by the user.
inline constexpr std::uint32_t kRunCancelled = 1223;

// What every page reads and edits: the batch's settings, the wizard's own
// flag, the chosen mode, the PIN (never stored) and the run's outcome.
struct WizardModel {
    WizardModel() = default;
    WizardModel(const WizardModel&) = delete;
    WizardModel& operator=(const WizardModel&) = delete;
    ~WizardModel() { wipePin(); }

    batch::BatchSettings settings;
    bool hideStartPage = false;
    Mode mode = Mode::Sign;
    // The PIN typed on the certificate page; handed to the engine only.
    std::u16string pin;

    std::uint32_t runResult = kRunNotEnded;
    std::int32_t successfulCount = 0;
    std::int32_t totalCount = 0;
    // The log of the batch, for "Открыть журнал".
    std::u16string logPath;

    void wipePin() {
        pki::cleanse(pin);
        pin.clear();
    }
};

}  // namespace zv::wizard
