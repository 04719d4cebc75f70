#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zv::ipc {

// A duplex byte stream that keeps order: the broker's socket, a socket pair
// in tests. The protocol needs nothing else of its transport.
class ByteChannel {
public:
    virtual ~ByteChannel() = default;

    // Reads at most buffer.size() bytes; 0 when the peer has closed the
    // channel or the read failed.
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
    // Writes every byte (one message per call); false when that failed.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    // Writes the parts in order as one message: a large payload goes from
    // its owner's memory instead of being copied into the message first.
    // This default joins them for one write().
    virtual bool writeParts(std::span<const std::span<const std::uint8_t>> parts) {
        std::vector<std::uint8_t> joined;
        for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
        return write(joined);
    }
};

}  // namespace zv::ipc
