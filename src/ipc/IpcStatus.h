#pragma once

#include <cstdint>

namespace zv::ipc {

// Outcome of one send or one wait on the channel: 0 or 1 for success,
// negative for failure. The numbers travel back to callers as results.
enum IpcStatus : std::int32_t {
    IpcOk = 0,               // written, or (broker) the handler finished
    IpcReplied = 1,          // (client) the expected reply arrived and was decoded
    IpcUnknownMessage = -1,  // (broker) no handler for the message id
    IpcEncodeFailed = -3,    // a value cannot be encoded; nothing was written
    IpcWriteFailed = -4,     // the channel write failed
    IpcReadFailed = -5,      // the channel read failed or the peer closed it
    IpcCorrupt = -7,         // the stream violates the message layout
    IpcWrongMessage = -10,   // a message for another handler arrived
};

}  // namespace zv::ipc
