#include "ZarvenaPDF/ChunkFeeder.h"

#include <algorithm>
#include <array>
#include <memory>

namespace zv::plugin {

CoreStep feedChunks(IHostApi& host, ZvDataSource* source,
                    const std::function<CoreStep(const std::uint8_t* data, std::uint32_t length, bool final)>& update) {
    // Two buffers: the chunk held back and the one arriving.
    auto buffers = std::make_unique<std::array<std::array<std::uint8_t, kChunkSize>, 2>>();
    std::size_t held = 0;
    std::uint32_t heldLength = 0;
    std::uint32_t length = 0;
    while (host.nextChunk(source, (*buffers)[1 - held].data(), kChunkSize, length)) {
        length = std::min(length, kChunkSize);
        if (heldLength != 0) {
            const CoreStep step = update((*buffers)[held].data(), heldLength, false);
            if (step.systemError != 0) return step;
        }
        held = 1 - held;
        heldLength = length;
    }
    // The buffer's address even for an empty last chunk: the core takes no
    // null data.
    return update((*buffers)[held].data(), heldLength, true);
}

}  // namespace zv::plugin
