#include "ipc/MessageReceiver.h"

namespace zv::ipc {

IpcStatus MessageReceiver::receive(const Handler& handler) {
    bool needData = decoder_.buffered() == 0;
    for (;;) {
        if (needData) {
            // The whole room: once a header is read, the rest of its
            // message and one read more, so a large message costs few reads.
            const auto space = decoder_.appendSpace(kReadChunk);
            const std::size_t read = channel_.read(space);
            if (read == 0) return IpcReadFailed;
            decoder_.appended(read);
            needData = false;
        }
        // Only whole words are decoded.
        if (decoder_.buffered() % 4 != 0) {
            needData = true;
            continue;
        }
        Message message;
        const DecodeStep step = decoder_.decode(message);
        if (step == DecodeStep::NeedMore) {
            needData = true;
            continue;
        }
        if (step == DecodeStep::Corrupt) {
            decoder_.reset();
            return IpcCorrupt;
        }
        needData = decoder_.buffered() == 0;
        if (message.ignored) continue;
        const IpcStatus status = handler(message);
        if (status != IpcOk) return status;
    }
}

}  // namespace zv::ipc
