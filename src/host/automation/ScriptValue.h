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
    // With a message: the system error behind it (a handler's "ErrorInfo.Code",
    // or the host's own), 0 when unknown.
    std::uint32_t errorCode = 0;

    static ScriptValue of(bool b) { return {Kind::Boolean, b, {}, 0}; }
    static ScriptValue message(std::u16string t, std::uint32_t code = 0) {
        return {Kind::Text, false, std::move(t), code};
    }
};

}  // namespace zv::host
