#pragma once

#include "ZarvenaPDF/IHostApi.h"
#include "ipc/client/SandboxTable.h"

namespace zv::plugin {

// The host's sandbox table as the broker connection expects it. The host
// hands back a process descriptor; the connection wants the broker's
// process id (the broker is a child of this process, so the id stays its
// own until the host reaps it).
class SandboxBridge final : public zv::ipc::SandboxTable {
public:
    explicit SandboxBridge(IHostApi& host) : host_(host) {}

    bool canStartBroker() override;
    pid_t startBroker(std::u16string_view brokerFileName,
                      std::span<char16_t, zv::ipc::kChannelNameUnits> channel) override;

private:
    IHostApi& host_;
};

// The process id a process descriptor refers to; 0 when unknown.
pid_t processOfDescriptor(int pidfd);

}  // namespace zv::plugin
