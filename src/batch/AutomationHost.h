#pragma once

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
    // the host cannot be started.
    std::unique_ptr<HostDocument> createDocument();
    // createDocument as the engine takes it.
    HostDocumentFactory factory();

    bool started() const { return host_ != nullptr; }

private:
    std::unique_ptr<host::Host> host_;
};

}  // namespace zv::batch
