#pragma once

#include <cstdint>
#include <span>

namespace zv::plugin {

// Whether bytes are a whole baseline or progressive JPEG as far as its
// markers tell: the start marker, a frame header, the scan and the end
// marker after it. A file cut short lacks the end marker.
bool isCompleteJpeg(std::span<const std::uint8_t> bytes);

}  // namespace zv::plugin
