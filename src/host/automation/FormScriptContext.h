#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zvlib/Export.h"

namespace zv::host {

// The host's form-script context. It runs no script language: it accepts
// exactly one assignment of a string literal to a dotted name,
//
//     Name(.Name)* = "string literal";
//
// with JavaScript's string-literal escapes (single or double quotes), and
// keeps the value under the dotted name for the caller to read. Anything
// else is rejected and changes nothing, so a text that breaks out of its
// quotes can never set a second variable.
class ZV_EXPORT FormScriptContext {
public:
    // line: Windows-1251 text, as the plug-ins hand it over.
    bool run(std::string_view line);
    // The same for wide text (the host's own callers).
    bool run(std::u16string_view line);

    std::optional<std::u16string> value(const std::string& name) const;
    void erase(const std::string& name) { variables_.erase(name); }
    void clear() { variables_.clear(); }
    const std::map<std::string, std::u16string>& variables() const { return variables_; }
    int rejectedCount() const { return rejected_; }

private:
    std::map<std::string, std::u16string> variables_;
    int rejected_ = 0;
};

}  // namespace zv::host
