#pragma once

#include <string>

namespace zv::batch {

// What a host-side script function returned: true, false, a text (a message
// of the script, which means failure), or any other value.
struct ScriptResult {
    enum class Kind { True, False, Text, Other };
    Kind kind = Kind::Other;
    std::u16string text;  // Kind::Text only

    static ScriptResult of(bool value) { return {value ? Kind::True : Kind::False, {}}; }
    static ScriptResult message(std::u16string text) { return {Kind::Text, std::move(text)}; }
    static ScriptResult other() { return {Kind::Other, {}}; }
};

}  // namespace zv::batch
