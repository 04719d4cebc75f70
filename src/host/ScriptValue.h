#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zv::host {

// A typed argument of a script call: empty (no value), a string (nullopt is
// the null string), a boolean, a signed or an unsigned 32-bit integer.
using ScriptArgument = std::variant<std::monostate, std::optional<std::u16string>, bool, std::int32_t, std::uint32_t>;

// What a script function returned.
struct ScriptValue {
    enum class Kind { Boolean, Text, Other };
    Kind kind = Kind::Other;
    bool boolean = false;
    std::u16string text;

    static ScriptValue of(bool b) { return {Kind::Boolean, b, {}}; }
    static ScriptValue message(std::u16string t) { return {Kind::Text, false, std::move(t)}; }
};

}  // namespace zv::host
