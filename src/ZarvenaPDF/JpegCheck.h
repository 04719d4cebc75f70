#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zv::plugin {

// Whether bytes are a whole baseline or progressive JPEG as far as its
// markers tell: the start marker, a frame header, the scan and the end
// marker after it. A file cut short lacks the end marker.
bool isCompleteJpeg(std::span<const std::uint8_t> bytes);

// The number of colour components its first frame header declares.
std::optional<int> jpegComponents(std::span<const std::uint8_t> bytes);

// The colour space a DCT-encoded picture of that many components is drawn in.
const char* jpegColorSpace(int components);

}  // namespace zv::plugin
