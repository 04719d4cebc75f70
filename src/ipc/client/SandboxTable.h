#pragma once

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string_view>

namespace zv::ipc {

// Wide characters of the channel-name buffer that selector 2 fills.
inline constexpr std::size_t kChannelNameUnits = 240;

// The host's sandbox function table, as far as the plug-in uses it.
class SandboxTable {
public:
    virtual ~SandboxTable() = default;

    // Selector 1: whether the host can start a broker for this plug-in.
    virtual bool canStartBroker() = 0;

    // Selector 2: starts the broker program named `brokerFileName` with
    // " --ipc=" and a channel name of the host's choice, then " --proc=" and
    // the host's process id; writes the zero-terminated channel name into
    // `channel`. Returns the broker's process id, or 0 when it was not started.
    virtual pid_t startBroker(std::u16string_view brokerFileName, std::span<char16_t, kChannelNameUnits> channel) = 0;
};

}  // namespace zv::ipc
