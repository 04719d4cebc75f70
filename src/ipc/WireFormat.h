#pragma once

// The message layout on the wire. All data is 32-bit little-endian words:
//
//   0          start mark "KROM"
//   1          message id (requests even, reply n+1 to request n)
//   2          N, argument count 1..10
//   3          L, total length in words, header and end mark included
//   4..3+N     one tag word per argument
//   4+N        tag-list end mark "MORK"
//   5+N..L-2   the values in argument order
//   L-1        end mark "BANG"

#include <cstddef>
#include <cstdint>

namespace zv::ipc {

inline constexpr std::uint32_t kStartMark = 0x4D4F524B;
inline constexpr std::uint32_t kTagListEndMark = 0x4B524F4D;
inline constexpr std::uint32_t kEndMark = 0x474E4142;

inline constexpr std::uint32_t kMinArguments = 1;
inline constexpr std::uint32_t kMaxArguments = 10;
inline constexpr std::uint32_t kHeaderWords = 4;
inline constexpr std::uint32_t kMinMessageWords = 5;
// 32 MiB: the largest message either side accepts.
inline constexpr std::uint32_t kMaxMessageWords = 0x800000;
// The largest string or byte array that still fits a message together with
// the header and the other, one-word values of any message of the table.
inline constexpr std::size_t kMaxPayloadBytes = (kMaxMessageWords - 32) * std::size_t{4};

// Receivers read into at least this much room at a time; their buffer holds
// the message being read plus this many bytes.
inline constexpr std::size_t kReadChunk = 4096;

// Flags added to the tag number of the variable-length kinds.
inline constexpr std::uint32_t kNarrowFlag = 0x40000000;
inline constexpr std::uint32_t kWideFlag = 0x80000000;
// The one value word of the null tags.
inline constexpr std::uint32_t kNullWord = 0xFFFFFFFF;

enum class Tag : std::uint32_t {
    Integer = 1,  // results 0/1, acknowledgement 1
    Unsigned = 2,
    Long = 3,
    ULong = 4,     // numbers, sizes, codes, flags, placeholders
    Char = 5,      // receiver keeps the low 8 bits
    WideChar = 6,  // receiver keeps the low 16 bits
    Handle = 7,    // window ids and objects living in the broker
    NullString = 8,
    NullWideString = 9,
    NullBytes = 10,
    String = 22,      // 8-bit text
    WideString = 23,  // UTF-16 text
    Bytes = 24,       // binary data
};

// True for the tags a message may carry.
constexpr bool isKnownTag(Tag tag) {
    const auto n = static_cast<std::uint32_t>(tag);
    return (n >= 1 && n <= 10) || n == 22 || n == 23 || n == 24;
}

// The tag word: the tag number plus the flag of its kind.
constexpr std::uint32_t tagWord(Tag tag) {
    switch (tag) {
        case Tag::String:
        case Tag::Bytes:
            return static_cast<std::uint32_t>(tag) | kNarrowFlag;
        case Tag::WideString:
            return static_cast<std::uint32_t>(tag) | kWideFlag;
        default:
            return static_cast<std::uint32_t>(tag);
    }
}

constexpr bool isNullTag(Tag tag) {
    return tag == Tag::NullString || tag == Tag::NullWideString || tag == Tag::NullBytes;
}

// Little-endian word access on byte buffers (no alignment assumed).
inline std::uint32_t loadWord(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline void storeWord(std::uint8_t* p, std::uint32_t word) {
    p[0] = static_cast<std::uint8_t>(word);
    p[1] = static_cast<std::uint8_t>(word >> 8);
    p[2] = static_cast<std::uint8_t>(word >> 16);
    p[3] = static_cast<std::uint8_t>(word >> 24);
}

}  // namespace zv::ipc
