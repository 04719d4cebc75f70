#pragma once

#include <cstdint>
#include <memory>

#include "batch/HostDocument.h"

namespace zv::host {
class Host;
}

namespace zv::batch {

// The PDF host as the batch tools reach it: one host in this process, with
// the plug-ins of its plug-in folder loaded, started when the first document
// object is created (as an automation server starts with its first object)
// and ended with this object. Its document objects must not outlive it.
class AutomationHost {
public:
    AutomationHost();
    ~AutomationHost();
    AutomationHost(const AutomationHost&) = delete;
    AutomationHost& operator=(const AutomationHost&) = delete;

    // A new document object; raises BatchError with the host's code when
    // the host cannot be started, BatchStopError (ERROR_MOD_NOT_FOUND) when
    // it started without a signature handler (the plug-in did not load).
    std::unique_ptr<HostDocument> createDocument();
    // createDocument as the engine takes it.
    HostDocumentFactory factory();

    bool started() const { return host_ != nullptr; }

    // Signed files are not flushed one by one (thousands of flushes would
    // cost more than the signing); this flushes every one saved so far and
    // answers 0 or the failure's Windows code. The end of this object
    // flushes too.
    std::uint32_t flushSaves();

private:
    std::unique_ptr<host::Host> host_;
};

}  // namespace zv::batch
