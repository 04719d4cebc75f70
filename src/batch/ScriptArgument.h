#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zv::batch {

// One typed argument of a host-side script call: empty (no value), a string
// (nullopt is the null string, which the host reads as empty), a boolean, a
// signed or an unsigned 32-bit integer.
using ScriptArgument = std::variant<std::monostate, std::optional<std::u16string>, bool, std::int32_t, std::uint32_t>;

}  // namespace zv::batch
