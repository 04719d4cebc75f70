#pragma once

#include <cstdint>
#include <functional>

#include "ZarvenaPDF/CoreStep.h"
#include "ZarvenaPDF/IHostApi.h"

namespace zv::plugin {

// Chunks are never larger than this. Every chunk is one hand-over to the
// worker and, through the broker, one request and reply: large chunks keep
// those few (4096 for a 1 GiB document) next to the hashing.
inline constexpr std::uint32_t kChunkSize = 256 * 1024;

// Streams the signed bytes of the host's enumerator into `update` in chunks
// of kChunkSize bytes, the host's smaller pieces gathered (one hand-over for
// a small document's pieces, not one for each), the last one shorter: each
// chunk is handed on once the next one has arrived, and the last one, empty
// when there was none, goes with final set. The first update whose result is
// not 0 stops the stream and is answered; else the last update's answer.
// The document is never held whole: two fixed buffers carry it.
CoreStep feedChunks(IHostApi& host, ZvDataSource* source,
                    const std::function<CoreStep(const std::uint8_t* data, std::uint32_t length, bool final)>& update);

}  // namespace zv::plugin
