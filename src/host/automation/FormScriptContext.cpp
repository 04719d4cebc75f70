/*
 * Parses one line of the form a.b = 'text'; and stores the decoded string under the dotted name.
 * Parser walks a string view with a single position: each helper either consumes input and returns
 * true, or returns false and the whole statement fails. Only a fully successful parse touches
 * variables_; a failure only increments rejected_. The narrow run converts Windows-1251 text to
 * UTF-16 and forwards it to the wide run.
 */
#include "host/automation/FormScriptContext.h"

#include "zvlib/Hex.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

// Matches the whitespace and line terminators JavaScript allows between tokens, including no-break
// space, the byte-order mark and the two Unicode line and paragraph separators.
bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0xA0 || c == 0xFEFF || c == u'\r' ||
           c == u'\n' || c == 0x2028 || c == 0x2029;
}
// Identifiers are ASCII only, so the cast to char in identifier loses nothing.
bool isIdStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$'; }
bool isIdPart(char16_t c) { return isIdStart(c) || (c >= u'0' && c <= u'9'); }
class Parser {
public:
    explicit Parser(std::u16string_view s) : s_(s) {}

    // Fills name and value; false on anything but one whole statement.
    bool statement(std::string& name, std::u16string& value) {
        skipSpace();
        if (!identifier(name)) return false;
        for (;;) {
            skipSpace();
            if (!eat(u'.')) break;
            skipSpace();
            std::string part;
            if (!identifier(part)) return false;
            name += '.';
            name += part;
        }
        skipSpace();
        if (!eat(u'=')) return false;
        skipSpace();
        if (!literal(value)) return false;
        skipSpace();
        if (!eat(u';')) return false;
        skipSpace();
        // Any text left after the semicolon, even a second statement, makes the line fail as a
        // whole.
        return pos_ == s_.size();
    }

private:
    bool eat(char16_t c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void skipSpace() {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    }
    bool identifier(std::string& out) {
        if (pos_ >= s_.size() || !isIdStart(s_[pos_])) return false;
        out.clear();
        while (pos_ < s_.size() && isIdPart(s_[pos_])) out += static_cast<char>(s_[pos_++]);
        return true;
    }
    // Reads exactly count digits, failing on a short input or a non-hex character; for example
    // "4a" with count 2 gives 0x4A, which is 74.
    bool hexDigits(std::size_t count, std::uint32_t& value) {
        value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (pos_ >= s_.size()) return false;
            const int h = zv::hexDigitValue(s_[pos_++]);
            if (h < 0) return false;
            value = value * 16 + static_cast<std::uint32_t>(h);
        }
        return true;
    }
    // Encodes a code point as UTF-16. For 0x1F600: subtracting 0x10000 leaves 0xF600, the high
    // unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
    static void append(std::u16string& out, std::uint32_t cp) {
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
    }
    bool escape(std::u16string& out) {
        if (pos_ >= s_.size()) return false;
        const char16_t c = s_[pos_++];
        switch (c) {
            case u'b':
                out += u'\b';
                return true;
            case u'f':
                out += u'\f';
                return true;
            case u'n':
                out += u'\n';
                return true;
            case u'r':
                out += u'\r';
                return true;
            case u't':
                out += u'\t';
                return true;
            case u'v':
                out += u'\v';
                return true;
            case u'0':
                // \0 followed by a digit is a legacy octal escape: not accepted.
                if (pos_ < s_.size() && s_[pos_] >= u'0' && s_[pos_] <= u'9') return false;
                out += u'\0';
                return true;
            case u'x': {
                std::uint32_t v = 0;
                if (!hexDigits(2, v)) return false;
                // Two hex digits give at most 0xFF, so the value always fits one UTF-16 unit.
                out += static_cast<char16_t>(v);
                return true;
            }
            case u'u': {
                std::uint32_t v = 0;
                if (eat(u'{')) {
                    std::size_t digits = 0;
                    while (pos_ < s_.size() && s_[pos_] != u'}') {
                        const int h = zv::hexDigitValue(s_[pos_++]);
                        if (h < 0) return false;
                        v = v * 16 + static_cast<std::uint32_t>(h);
                        // Checking after every digit stops at the first one that goes past the
                        // Unicode range, which also keeps v from overflowing on long digit runs;
                        // leading zeros are accepted because v stays small.
                        if (v > 0x10FFFF) return false;
                        ++digits;
                    }
                    if (digits == 0 || !eat(u'}')) return false;
                } else if (!hexDigits(4, v)) {
                    return false;
                }
                append(out, v);
                return true;
            }
            case u'\r':
                eat(u'\n');  // a line continuation adds nothing
                return true;
            // A backslash before a line feed or one of the Unicode separators is a line
            // continuation and adds nothing.
            case u'\n':
            case 0x2028:
            case 0x2029:
                return true;
            default:
                if (c >= u'1' && c <= u'9') return false;  // octal escapes
                out += c;                                  // \" \' \\ and every other character stand for themselves
                return true;
        }
    }
    bool literal(std::u16string& out) {
        if (pos_ >= s_.size() || (s_[pos_] != u'"' && s_[pos_] != u'\'')) return false;
        const char16_t quote = s_[pos_++];
        out.clear();
        while (pos_ < s_.size()) {
            const char16_t c = s_[pos_++];
            if (c == quote) return true;
            if (c == u'\\') {
                if (!escape(out)) return false;
            } else if (c == u'\n' || c == u'\r') {
                return false;
            } else {
                out += c;
            }
        }
        // The input ended before the closing quote.
        return false;
    }

    std::u16string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

bool FormScriptContext::run(std::u16string_view line) {
    std::string name;
    std::u16string value;
    if (!Parser(line).statement(name, value)) {
        ++rejected_;
        return false;
    }
    // A later statement with the same name replaces the earlier value.
    variables_[name] = std::move(value);
    return true;
}

bool FormScriptContext::run(std::string_view line) { return run(Zarvena::text::cp1251ToUtf16(std::string(line))); }

std::optional<std::u16string> FormScriptContext::value(const std::string& name) const {
    auto it = variables_.find(name);
    if (it == variables_.end()) return std::nullopt;
    // The stored string is returned by value, so later runs do not change what the caller holds.
    return it->second;
}

}  // namespace zv::host
