#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "ipc/Argument.h"
#include "ipc/ByteChannel.h"
#include "ipc/IpcStatus.h"
#include "ipc/MessageReceiver.h"
#include "ipc/Value.h"

namespace zv::ipc {

// The plug-in's end of the channel: one exchange (a request, then its reply)
// at a time. A lock keeps two threads from mixing their exchanges; a second
// caller waits until the first reply has arrived.
class IpcClient {
public:
    explicit IpcClient(std::unique_ptr<ByteChannel> channel);

    // Sends the request and waits, without time limit, for the reply to it.
    // IpcReplied with `reply` holding its values, which match the message
    // table; else the failing status of the send or the wait. A reply with a
    // wrong count or wrong tags is dropped (debug text) and the wait goes on.
    IpcStatus call(std::uint32_t requestId, std::span<const Argument> arguments, std::vector<Value>& reply);

    ByteChannel& channel() { return *channel_; }

private:
    std::mutex mutex_;
    std::unique_ptr<ByteChannel> channel_;
    MessageReceiver receiver_;
};

}  // namespace zv::ipc
