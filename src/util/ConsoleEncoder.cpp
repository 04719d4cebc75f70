/*
 * Decides from the locale's character set whether text passes through unchanged. Otherwise it
 * converts UTF-8 to that set with iconv, opening a fresh conversion for each encode call and
 * transliterating characters the set lacks.
 */
#include "util/ConsoleEncoder.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <memory>
#include <string>

namespace zv::util {
namespace {

bool isPassThrough(const std::string& codeset) {
    return codeset.empty() || codeset == "UTF-8" || codeset == "utf8" || codeset == "ANSI_X3.4-1968" ||
           codeset == "ASCII";
}

struct IconvClose {
    void operator()(void* cd) const { ::iconv_close(static_cast<iconv_t>(cd)); }
};

}  // namespace

ConsoleEncoder::ConsoleEncoder(std::string codeset) : codeset_(isPassThrough(codeset) ? std::string() : codeset) {}

ConsoleEncoder ConsoleEncoder::forUserLocale() {
    // Only the character classification: numbers and messages stay as in C.
    const char* locale = std::setlocale(LC_CTYPE, "");
    std::string codeset = locale != nullptr ? ::nl_langinfo(CODESET) : "";
    // The user's locale is set only long enough to read its codeset; afterwards LC_CTYPE is back
    // to C.
    std::setlocale(LC_CTYPE, "C");
    return ConsoleEncoder(codeset);
}

std::string ConsoleEncoder::encode(std::string_view utf8) const {
    if (passesThrough() || utf8.empty()) return std::string(utf8);
    iconv_t raw = ::iconv_open((codeset_ + "//TRANSLIT").c_str(), "UTF-8");
    // If iconv cannot open this conversion, the text is written unconverted rather than dropped.
    if (raw == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    const std::unique_ptr<void, IconvClose> cd(raw);

    std::string out;
    std::string in(utf8);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t n = ::iconv(raw, &inPtr, &inLeft, &outPtr, &outLeft);
        // Whatever iconv wrote before stopping is kept. E2BIG only means the 1024-byte buffer
        // filled, so the loop goes on with the remaining input.
        out.append(buffer, sizeof buffer - outLeft);
        if (n == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A character the set cannot show even transliterated, or broken
            // input: one '?' for it, and on with the next byte.
            out += '?';
            // Skips the offending byte and the continuation bytes after it, so one multi-byte
            // character becomes a single '?'.
            ++inPtr;
            --inLeft;
            while (inLeft > 0 && (static_cast<unsigned char>(*inPtr) & 0xC0) == 0x80) {
                ++inPtr;
                --inLeft;
            }
        }
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    ::iconv(raw, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    return out;
}

}  // namespace zv::util
