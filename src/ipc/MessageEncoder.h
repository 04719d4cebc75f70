#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ipc/Argument.h"
#include "ipc/ByteChannel.h"
#include "ipc/IpcStatus.h"

namespace zv::ipc {

// Encodes one message into `out` (replacing its content). IpcEncodeFailed,
// and nothing is produced, for a tag outside the type table, and also for
// what no receiver would accept: an argument count outside 1..10, an id
// above 0x7FFFFFFF, or more than 0x800000 words in all.
IpcStatus encodeMessage(std::uint32_t id, std::span<const Argument> arguments, std::vector<std::uint8_t>& out);

// Encodes the message and writes it with one channel write: IpcOk,
// IpcEncodeFailed (nothing written) or IpcWriteFailed. Byte and text
// payloads of 16 KiB or more (the document's chunks) are not copied: the
// message goes out as one gathered write (ByteChannel::writeParts) of the
// encoded bytes and those payloads. The message buffer is wiped after the
// write, because requests carry PINs and passwords.
IpcStatus sendMessage(ByteChannel& channel, std::uint32_t id, std::span<const Argument> arguments);

}  // namespace zv::ipc
