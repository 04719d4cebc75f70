#pragma once

#include <functional>

#include "ZarvenaPDF/CoreStep.h"
#include "ZarvenaPDF/IHostApi.h"

namespace zv::plugin {

// Runs one core call on the plug-in's worker thread while the calling
// (host's) thread shows the wait cursor and keeps dispatching the host's
// events until the call has ended, so the core may show its own prompts
// and the host stays responsive. A call made from those events while the
// worker is busy gets a thread of its own. When no thread can be started,
// message code 132 with the system's error.
CoreStep RunOnWorker(IHostApi& host, const std::function<CoreStep()>& job, bool restoreWaitCursor = false);

}  // namespace zv::plugin
