/*
 * Converts text between UTF-16, UTF-8 and Windows-1251 with iconv, always by way of UTF-16LE byte
 * strings: wide text is packed into little-endian bytes, converted, and unpacked again. Each
 * conversion borrows a converter from one process-wide pool through the Iconv guard, which gives
 * it back reset when it goes out of scope. convert works in 4096-byte output chunks and either
 * substitutes a replacement for each bad input unit or fails as a whole.
 */
#include "zvlib/TextCodec.h"

#include <iconv.h>

#include <strings.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Zarvena::text {
namespace {

// Opening a converter loads its tables and costs many times a conversion,
// and the host converts texts for every call: converters are kept in a small
// pool for the process and reset before each use. Each is used by one
// thread at a time. The pool has no destructor, so conversions made while
// the process ends still find it; its converters last as long as the process.
class ConverterPool {
public:
    // Hands out an idle converter whose names match by content, or else opens a new one; the
    // result may be iconv_open's failure value, which Iconv::ok checks.
    iconv_t take(const char* to, const char* from) {
        {
            const std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < count_; ++i) {
                if (std::strcmp(idle_[i].to, to) != 0 || std::strcmp(idle_[i].from, from) != 0) continue;
                const iconv_t cd = idle_[i].cd;
                // The last idle entry moves into the freed slot, so the first count_ slots stay
                // filled.
                idle_[i] = idle_[--count_];
                return cd;
            }
        }
        // Opened outside the lock, so a slow open holds up no other thread.
        return iconv_open(to, from);
    }
    void give(const char* to, const char* from, iconv_t cd) {
        // The state is reset before the converter can be reused, so a conversion cut short leaves
        // nothing for the next user.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        {
            const std::lock_guard lock(mutex_);
            // At most kMaxIdle converters wait idle; one given back beyond that is closed, so more
            // than 16 may be open at once, but only 16 outlive their use.
            if (count_ < kMaxIdle) {
                idle_[count_++] = Idle{to, from, cd};
                return;
            }
        }
        iconv_close(cd);
    }

private:
    static constexpr std::size_t kMaxIdle = 16;
    struct Idle {
        const char* to = nullptr;
        const char* from = nullptr;
        iconv_t cd = nullptr;
    };
    std::mutex mutex_;
    Idle idle_[kMaxIdle];
    std::size_t count_ = 0;
};
static_assert(std::is_trivially_destructible_v<ConverterPool>);

constinit ConverterPool g_converters;

ConverterPool& converterPool() { return g_converters; }

// A converter from the pool; the names must be literals.
class Iconv {
public:
    // The names are kept as pointers and handed back to the pool with the converter, so they must
    // outlive it.
    Iconv(const char* to, const char* from) : to_(to), from_(from), cd_(converterPool().take(to, from)) {}
    ~Iconv() {
        if (ok()) converterPool().give(to_, from_, cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports an unknown pair of names as (iconv_t)-1; such a value is never given to
    // the pool.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    const char* to_;
    const char* from_;
    iconv_t cd_;
};

// Converts the bytes; on an invalid sequence either substitutes `replacement`
// (skipping `unitSize` input bytes) or fails.
std::optional<std::string> convert(const char* to, const char* from, const char* data, std::size_t size,
                                   std::size_t unitSize, std::optional<std::string_view> replacement) {
    Iconv cd(to, from);
    if (!cd.ok()) return std::nullopt;
    std::string out;
    std::vector<char> buf(4096);
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    while (inLeft > 0) {
        char* outPtr = buf.data();
        std::size_t outLeft = buf.size();
        // What each call produced is appended before its error is looked at, so nothing converted
        // is lost.
        const std::size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buf.data(), buf.size() - outLeft);
        if (rc != static_cast<std::size_t>(-1)) continue;
        // E2BIG only means the chunk was full: the loop goes round with a fresh one. Any other
        // failure is a bad or incomplete sequence at `in`.
        if (errno == E2BIG) continue;
        if (!replacement) return std::nullopt;
        out += *replacement;
        // The skip is capped at what is left, so the loop always ends. Example: UTF-8 "a\xFFb"
        // gives 'a', the replacement for \xFF, then 'b'.
        const std::size_t skip = inLeft < unitSize ? inLeft : unitSize;
        in += skip;
        inLeft -= skip;
    }
    return out;
}

// Pairs of bytes become units, low byte first: bytes 41 00 give u'A'. An odd last byte is dropped.
std::u16string fromUtf16leBytes(const std::string& bytes) {
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

std::string toUtf16leBytes(const std::u16string& text) {
    std::string bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return bytes;
}

}  // namespace

std::string utf16ToUtf8(const std::u16string& text) {
    const std::string bytes = toUtf16leBytes(text);
    // Each UTF-16 unit iconv rejects becomes U+FFFD in UTF-8; with no converter the result is
    // empty.
    return convert("UTF-8", "UTF-16LE", bytes.data(), bytes.size(), 2, std::string_view("\xEF\xBF\xBD", 3))
        .value_or(std::string());
}

std::u16string utf8ToUtf16(const std::string& text) {
    // U+FFFD in UTF-16LE for a byte that is not UTF-8.
    const auto bytes = convert("UTF-16LE", "UTF-8", text.data(), text.size(), 1, std::string_view("\xFD\xFF", 2));
    return fromUtf16leBytes(bytes.value_or(std::string()));
}

// The first bad byte fails the whole call, and so does a converter that cannot be opened; empty
// input gives an empty string.
std::optional<std::u16string> utf8ToUtf16Strict(const std::string& text) {
    const auto bytes = convert("UTF-16LE", "UTF-8", text.data(), text.size(), 1, std::nullopt);
    if (!bytes) return std::nullopt;
    return fromUtf16leBytes(*bytes);
}

std::string utf16ToCp1251(const std::u16string& text) {
    const std::string bytes = toUtf16leBytes(text);
    return convert("WINDOWS-1251", "UTF-16LE", bytes.data(), bytes.size(), 2, std::string_view("?", 1))
        .value_or(std::string());
}

std::string utf16ToCp1251Secret(std::u16string_view text) {
    std::string out;
    // Each unit adds exactly one byte, its form or '?', so `out` never reallocates.
    out.reserve(text.size());
    Iconv cd("WINDOWS-1251", "UTF-16LE");
    if (!cd.ok()) return out;
    for (const char16_t unit : text) {
        char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        char converted[4] = {};
        char* inPtr = in;
        std::size_t inLeft = sizeof in;
        char* outPtr = converted;
        std::size_t outLeft = sizeof converted;
        const std::size_t rc = iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft);
        const std::size_t produced = sizeof converted - outLeft;
        // A unit that fails or gives other than one byte becomes '?', and the reset keeps the
        // failed call's state from reaching the next unit.
        if (rc == static_cast<std::size_t>(-1) || produced != 1) {
            out.push_back('?');
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        } else {
            out.push_back(converted[0]);
        }
        explicit_bzero(in, sizeof in);
        explicit_bzero(converted, sizeof converted);
    }
    return out;
}

std::u16string cp1251ToUtf16(const std::string& text) {
    // Each byte iconv cannot map becomes '?', written here as its two UTF-16LE bytes.
    const auto bytes = convert("UTF-16LE", "WINDOWS-1251", text.data(), text.size(), 1, std::string_view("?\0", 2));
    return fromUtf16leBytes(bytes.value_or(std::string()));
}

}  // namespace Zarvena::text
