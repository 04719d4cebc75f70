#include "ZarvenaPDF/ChunkFeeder.h"

#include <algorithm>
#include <array>
#include <memory>

namespace zv::plugin {
namespace {

// Fills `buffer` from the host's chunks until it holds kChunkSize bytes or
// the host has no more (`ended`); answers the bytes it holds.
std::uint32_t fill(IHostApi& host, ZvDataSource* source, std::uint8_t* buffer, bool& ended) {
    std::uint32_t filled = 0;
    while (filled < kChunkSize) {
        std::uint32_t length = 0;
        if (!host.nextChunk(source, buffer + filled, kChunkSize - filled, length)) {
            ended = true;
            break;
        }
        filled += std::min(length, kChunkSize - filled);
    }
    return filled;
}

}  // namespace

CoreStep feedChunks(IHostApi& host, ZvDataSource* source,
                    const std::function<CoreStep(const std::uint8_t* data, std::uint32_t length, bool final)>& update) {
    // Two buffers: the chunk held back and the one arriving. Not cleared:
    // only the bytes the host wrote are handed on.
    auto buffers = std::make_unique_for_overwrite<std::array<std::array<std::uint8_t, kChunkSize>, 2>>();
    std::size_t held = 0;
    bool ended = false;
    std::uint32_t heldLength = fill(host, source, (*buffers)[held].data(), ended);
    while (!ended) {
        const std::uint32_t length = fill(host, source, (*buffers)[1 - held].data(), ended);
        if (length == 0) break;
        const CoreStep step = update((*buffers)[held].data(), heldLength, false);
        if (step.systemError != 0) return step;
        held = 1 - held;
        heldLength = length;
    }
    // The buffer's address even for an empty last chunk: the core takes no
    // null data.
    return update((*buffers)[held].data(), heldLength, true);
}

}  // namespace zv::plugin
