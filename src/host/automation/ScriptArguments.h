/*
 * Wraps the arguments of one script call and reads each position as the type the function needs.
 * The constructor checks the count once, so reads by index stay inside the vector as long as
 * callers keep indexes below the expected count. A wrong count or type throws HostError with a
 * DISP_E code and a message in the host's language. It holds references to the argument vector and
 * the function name, so it must not outlive either of them.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/HostLanguage.h"
#include "host/automation/ScriptValue.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::host {

// Typed access to the arguments of a script call, as a script engine
// converts them: a wrong count or type is the caller's fault, told in the
// host's language.
class ScriptArguments {
public:
    ScriptArguments(const std::vector<ScriptArgument>& arguments, std::size_t expected, const char* function,
                    HostLanguage language = HostLanguage::English)
        : arguments_(arguments), function_(function), language_(language) {
        // For example, ZVSign called with 10 arguments when 11 are expected throws with the
        // message "ZVSign takes 11 arguments."
        if (arguments.size() != expected)
            throw HostError(Zarvena::win::DISP_E_BADPARAMCOUNT,
                            name() + hostText(language_, u" takes ", u" принимает аргументов: ") + decimal(expected) +
                                hostText(language_, u" arguments.", u"."));
    }

    // Strings: the null string reads as empty.
    std::u16string text(std::size_t i) const {
        // The null string and the empty string read the same here; nullableText keeps them apart.
        if (const auto* s = std::get_if<std::optional<std::u16string>>(&at(i))) return s->value_or(u"");
        mismatch(i);
    }
    std::optional<std::u16string> nullableText(std::size_t i) const {
        if (const auto* s = std::get_if<std::optional<std::u16string>>(&at(i))) return *s;
        mismatch(i);
    }
    bool flag(std::size_t i) const {
        if (const auto* b = std::get_if<bool>(&at(i))) return *b;
        mismatch(i);
    }
    // Either integer type; empty is nullopt.
    std::optional<std::int64_t> integer(std::size_t i) const {
        const ScriptArgument& a = at(i);
        // An empty argument answers nullopt instead of a type mismatch, so callers can treat it as
        // not given.
        if (std::holds_alternative<std::monostate>(a)) return std::nullopt;
        if (const auto* v = std::get_if<std::int32_t>(&a)) return *v;
        // The unsigned value widens to int64 with no loss.
        if (const auto* v = std::get_if<std::uint32_t>(&a)) return *v;
        mismatch(i);
    }

private:
    const ScriptArgument& at(std::size_t i) const { return arguments_[i]; }
    // Positions are counted from one in the message: index 2 is reported as argument 3.
    [[noreturn]] void mismatch(std::size_t i) const {
        throw HostError(Zarvena::win::DISP_E_TYPEMISMATCH,
                        name() + hostText(language_, u": argument ", u": аргумент ") + decimal(i + 1) +
                            hostText(language_, u" has the wrong type.", u" неверного типа."));
    }
    std::u16string name() const { return Zarvena::text::utf8ToUtf16(function_); }
    static std::u16string decimal(std::size_t n) { return Zarvena::text::utf8ToUtf16(std::to_string(n)); }

    const std::vector<ScriptArgument>& arguments_;
    const char* function_;
    HostLanguage language_;
};

}  // namespace zv::host
