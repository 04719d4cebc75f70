#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvlib/Export.h"

// The byte forms of the store's values, as a Windows registry holds them.
namespace zv::registry {

// UTF-16LE bytes of the text followed by the terminating zero.
ZV_EXPORT std::vector<std::uint8_t> textData(std::u16string_view text);
// Four little-endian bytes.
ZV_EXPORT std::vector<std::uint8_t> dwordData(std::uint32_t value);

// The text held in string data: its code units up to the first zero, or to
// the end when the data carries no terminator; an odd last byte is ignored.
ZV_EXPORT std::u16string textOf(std::span<const std::uint8_t> data);
// The number held in DWORD data; nullopt unless the data is exactly 4 bytes.
ZV_EXPORT std::optional<std::uint32_t> dwordOf(std::span<const std::uint8_t> data);

}  // namespace zv::registry
