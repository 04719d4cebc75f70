#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "ipc/client/IpcClient.h"
#include "ipc/client/SandboxTable.h"
#include "zvlib/UniqueFd.h"

namespace zv::ipc {

// Has the host start the broker and connects to its channel, once: later
// calls give the first call's result without doing anything.
//
// The wait for the broker's socket is bounded (10 s in all by default) and
// ends early when the broker process has exited, so a broker that fails at
// start cannot leave the plug-in's init waiting for ever.
class BrokerConnector {
public:
    explicit BrokerConnector(std::chrono::milliseconds totalWait = std::chrono::seconds(10)) : totalWait_(totalWait) {}

    bool connect(SandboxTable& table, std::u16string_view brokerFileName);

    // The connection after a successful connect, else null.
    IpcClient* client() { return client_.get(); }

private:
    Zarvena::UniqueFd waitForSocket(std::u16string_view channel, int brokerProcess);

    std::chrono::milliseconds totalWait_;
    bool attempted_ = false;
    bool connected_ = false;
    std::unique_ptr<IpcClient> client_;
};

}  // namespace zv::ipc
