#pragma once

#include <functional>

#include "ipc/ByteChannel.h"
#include "ipc/IpcStatus.h"
#include "ipc/Message.h"
#include "ipc/MessageDecoder.h"

namespace zv::ipc {

// The receive loop both sides run over their channel. It reads into the
// decoder's whole free room (at least 4096 bytes; once a header is read, the
// rest of its message and 4096 more), decodes every complete message in
// order, drops the ignored form, and hands each other message to the
// handler. A handler result of IpcOk keeps the loop reading; any other
// result ends it with that status. Bytes after a handed-over message stay
// for the next call.
class MessageReceiver {
public:
    using Handler = std::function<IpcStatus(Message&)>;

    explicit MessageReceiver(ByteChannel& channel) : channel_(channel) {}

    // IpcReadFailed when the channel fails or closes, IpcCorrupt for a
    // message that breaks the layout (the buffer is then dropped: there is no
    // resynchronisation), else the handler's first non-zero result.
    IpcStatus receive(const Handler& handler);

    // Drops buffered bytes.
    void reset() { decoder_.reset(); }

private:
    ByteChannel& channel_;
    MessageDecoder decoder_;
};

}  // namespace zv::ipc
