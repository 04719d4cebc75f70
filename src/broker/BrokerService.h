#pragma once

#include "broker/CoreDispatcher.h"
#include "broker/HandleTable.h"
#include "contracts/PdfCore.h"
#include "ipc/ByteChannel.h"
#include "ipc/IpcStatus.h"

namespace zv::broker {

// Serves one connected channel with the core: the receive loop hands every
// request to the dispatch table until a handler ends serving, the plug-in
// closes its end (IpcReadFailed) or the stream turns out corrupt
// (IpcCorrupt). What the plug-in left open is then given back to the core.
class BrokerService {
public:
    explicit BrokerService(core::IPdfCore& core) : core_(core), dispatcher_(core, handles_) {}
    BrokerService(const BrokerService&) = delete;
    BrokerService& operator=(const BrokerService&) = delete;
    ~BrokerService() { releaseHandles(); }

    ipc::IpcStatus serve(ipc::ByteChannel& channel);

    const HandleTable& handles() const { return handles_; }

private:
    void releaseHandles();

    core::IPdfCore& core_;
    HandleTable handles_;
    CoreDispatcher dispatcher_;
};

}  // namespace zv::broker
