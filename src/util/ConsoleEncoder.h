#pragma once

#include <string>
#include <string_view>

namespace zv::util {

// Turns the program's UTF-8 texts into the terminal's encoding: the
// character set of the user's locale (LC_ALL, LC_CTYPE, LANG). UTF-8 and a
// locale that names no character set of its own (C, POSIX: plain ASCII)
// pass the text through; any other set (KOI8-R, CP1251, CP866, ...) gets a
// conversion, with characters it lacks transliterated or shown as '?'.
class ConsoleEncoder {
public:
    // The encoder for the user's locale.
    static ConsoleEncoder forUserLocale();
    // The encoder for a character set named as iconv names it; empty or
    // "UTF-8" passes through.
    explicit ConsoleEncoder(std::string codeset);

    bool passesThrough() const { return codeset_.empty(); }
    const std::string& codeset() const { return codeset_; }
    std::string encode(std::string_view utf8) const;

private:
    std::string codeset_;  // empty: pass through
};

}  // namespace zv::util
