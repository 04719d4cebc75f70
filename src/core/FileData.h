#pragma once

#include <cstdint>

namespace zv::core {

// With a null buffer writes the file's size; with a buffer the stated length
// must equal the size and the whole file is read in one read.
bool readFileData(const char* path, std::uint8_t* buffer, std::uint32_t* length);

// Pixel size of a JPEG, GIF or PNG file from its header; false for anything else.
bool imageSize(const char* path, std::uint32_t* width, std::uint32_t* height);

}  // namespace zv::core
