/*
 * Carries one request and its reply per call under a mutex, so one thread's send and matching
 * receive never interleave with another thread's. The reply is checked against the message table's
 * reply spec before it is handed back.
 */
#include "ipc/client/IpcClient.h"

#include "ipc/DebugLog.h"
#include "ipc/MessageEncoder.h"
#include "ipc/MessageTable.h"

namespace zv::ipc {

IpcClient::IpcClient(std::unique_ptr<ByteChannel> channel) : channel_(std::move(channel)), receiver_(*channel_) {}

IpcStatus IpcClient::call(std::uint32_t requestId, std::span<const Argument> arguments, std::vector<Value>& reply) {
    const MessageSpec* spec = findRequest(requestId);
    if (spec == nullptr) return IpcEncodeFailed;
    std::lock_guard lock(mutex_);
    const IpcStatus sent = sendMessage(*channel_, requestId, arguments);
    if (sent != IpcOk) return sent;
    // A reply's id is its request's id plus one; for example, request 40 is answered by message
    // 41.
    const std::uint32_t replyId = requestId + 1;
    return receiver_.receive([&](Message& message) -> IpcStatus {
        if (message.id != replyId) return IpcWrongMessage;
        switch (checkArguments(message.values, spec->reply)) {
            case ArgumentCheck::CountError:
                debugText("!! rpc:OnMsgArgCountError");
                // Returning IpcOk rather than a failure drops this reply and lets the receiver
                // keep waiting for a well-formed one.
                return IpcOk;
            case ArgumentCheck::TagError:
                debugText("!! rpc:OnMsgArgConvertError");
                return IpcOk;
            case ArgumentCheck::Ok:
                break;
        }
        reply = std::move(message.values);
        return IpcReplied;
    });
}

}  // namespace zv::ipc
