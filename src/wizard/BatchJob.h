#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "batch/BatchSettings.h"
#include "wizard/WizardTypes.h"

namespace zv::wizard {

// The batch the progress page runs: the engine over the PDF host in the
// program, a scripted fake in the tests. prepare() runs on the user
// interface thread and announces the count and the log path to the
// settings' observer; run() runs on the worker thread and reports each
// document to it. Both may raise (batch::BatchError or anything else).
class BatchJob {
public:
    virtual ~BatchJob() = default;
    virtual void prepare(Mode mode, const batch::BatchSettings& settings) = 0;
    // The batch's result code; `successful` receives the number of
    // documents signed or verified.
    virtual std::uint32_t run(Mode mode, std::int32_t& successful) = 0;
};

// The batch engine over the PDF host of this process. The host starts with
// the first document on the worker thread and ends there with the run.
std::unique_ptr<BatchJob> makeEngineJob();

// Hands calls from any thread to the user interface thread, in order.
class UiQueue {
public:
    virtual ~UiQueue() = default;
    virtual void post(std::function<void()> call) = 0;
};

// Posts through the Qt event loop of the thread that makes it; its end
// drops the calls still waiting.
std::unique_ptr<UiQueue> makeQtUiQueue();

}  // namespace zv::wizard
