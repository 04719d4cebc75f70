#pragma once

#include <cstdint>
#include <string>

namespace zv::batch {

// What a host-side script function returned: true, false, a text (a message
// of the script, which means failure), or any other value.
struct ScriptResult {
    enum class Kind { True, False, Text, Other };
    Kind kind = Kind::Other;
    std::u16string text;  // Kind::Text only
    // Kind::Text only: the system error behind the message, 0 when unknown.
    std::uint32_t code = 0;

    static ScriptResult of(bool value) { return {value ? Kind::True : Kind::False, {}, 0}; }
    static ScriptResult message(std::u16string text, std::uint32_t code = 0) {
        return {Kind::Text, std::move(text), code};
    }
    static ScriptResult other() { return {Kind::Other, {}, 0}; }
};

}  // namespace zv::batch
