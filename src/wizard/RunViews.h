#pragma once

#include <memory>

#include "wizard/BatchJob.h"
#include "wizard/FinishLogic.h"
#include "wizard/PageView.h"

namespace zv::wizard {

class MessageSink;
struct WizardModel;

// Page 9 over `job`; the settings are saved with saveSettings when the
// batch starts.
std::unique_ptr<PageView> makeProgressView(WizardModel& model, MessageSink& messages, std::unique_ptr<BatchJob> job,
                                           std::unique_ptr<UiQueue> queue);
// Page 10; `opener` opens the log and the signed documents' folder.
std::unique_ptr<PageView> makeFinishView(WizardModel& model, MessageSink& messages, FinishLogic::Opener opener);

// Opens a path with the desktop's program for it.
FinishLogic::Opener desktopOpener();

}  // namespace zv::wizard
