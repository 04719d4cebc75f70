#include "host/document/ByteRange.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/HostError.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

[[noreturn]] void bad(const std::string& why) { throw HostError(Zarvena::win::ERROR_INVALID_DATA, why); }

// What a character of the gap is: a hex digit's value, white space, or
// anything else. One look-up per character: the gap is some 100 KB.
constexpr std::int8_t kSpace = 16;
constexpr std::int8_t kOther = -1;
constexpr std::array<std::int8_t, 256> kGapClass = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(kOther);
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    for (const char c : {' ', '\n', '\r', '\t', '\f', '\0'}) table[static_cast<unsigned char>(c)] = kSpace;
    return table;
}();

// The gap holds the placeholder of a signature; anything larger is not one.
constexpr std::uint64_t kMaxGap = 64ull << 20;

}  // namespace

ByteRange ByteRange::check(QPDFObjectHandle array, std::uint64_t fileSize) {
    if (!array.isArray() || array.getArrayNItems() != 4) bad("/ByteRange is not an array of four numbers");
    ByteRange r;
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = array.getArrayItem(i);
        if (!item.isInteger() || item.getIntValue() < 0)
            bad("/ByteRange holds a value that is not a non-negative integer");
        r.values[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(item.getIntValue());
    }
    const auto& v = r.values;
    if (v[0] != 0) bad("/ByteRange does not start at the beginning of the file");
    if (v[1] > fileSize || v[2] > fileSize || v[3] > fileSize - v[2]) bad("/ByteRange points outside the file");
    if (v[2] < v[0] + v[1]) bad("/ByteRange ranges overlap");
    if (v[2] - (v[0] + v[1]) < 2 || v[2] - (v[0] + v[1]) > kMaxGap) bad("/ByteRange leaves no room for /Contents");
    return r;
}

void ByteRange::checkGap(int fd, const std::string& contents) const {
    // Read and decoded in pieces: the gap is some 100 KB of hex, and a whole
    // copy of it and of its decoding cost a quarter of a small document's
    // verification. The failures keep their order: unreadable, not framed
    // as a hex string, not hex, not the string.
    const std::uint64_t length = gapEnd() - gapStart();
    constexpr std::size_t kPiece = 16384;
    std::array<char, kPiece> piece;
    bool framed = true;
    bool hex = true;
    bool same = true;
    std::size_t decoded = 0;
    int high = -1;
    // A piece's bytes are decoded into `bytes`, then compared at once.
    std::array<char, kPiece / 2> bytes;
    const auto compare = [&](std::size_t count) {
        const std::size_t known = decoded < contents.size() ? std::min(count, contents.size() - decoded) : 0;
        if (known < count || (known > 0 && std::memcmp(bytes.data(), contents.data() + decoded, known) != 0))
            same = false;
        decoded += count;
    };
    for (std::uint64_t done = 0; done < length;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - done));
        const ssize_t n = ::pread(fd, piece.data(), want, static_cast<off_t>(gapStart() + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) bad("the /ByteRange gap cannot be read");
        // The first and the last character frame the string.
        std::size_t begin = 0;
        auto end = static_cast<std::size_t>(n);
        if (done == 0) {
            if (piece[0] != '<') framed = false;
            begin = 1;
        }
        if (done + end == length && end > begin) {
            if (piece[end - 1] != '>') framed = false;
            --end;
        }
        std::size_t count = 0;
        for (std::size_t j = begin; j < end && hex; ++j) {
            const std::int8_t h = kGapClass[static_cast<unsigned char>(piece[j])];
            if (h == kSpace) continue;
            if (h == kOther) {
                hex = false;
            } else if (high < 0) {
                high = h;
            } else {
                bytes[count++] = static_cast<char>(high * 16 + h);
                high = -1;
            }
        }
        compare(count);
        done += static_cast<std::uint64_t>(n);
    }
    if (!framed) bad("the /ByteRange gap is not the /Contents hex string");
    if (!hex) bad("/Contents is not a hex string");
    if (high >= 0) {
        bytes[0] = static_cast<char>(high * 16);
        compare(1);
    }
    if (!same || decoded != contents.size()) bad("/Contents is not the string in the /ByteRange gap");
}

std::size_t derLength(const std::string& bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x30) bad("the signature is not a DER message");
    const auto first = static_cast<unsigned char>(bytes[1]);
    std::size_t header = 2;
    std::size_t length = 0;
    if (first < 0x80) {
        length = first;
    } else {
        const std::size_t count = first & 0x7F;
        if (count == 0 || count > 4 || bytes.size() < 2 + count) bad("the signature is not a DER message");
        for (std::size_t i = 0; i < count; ++i) length = length * 256 + static_cast<unsigned char>(bytes[2 + i]);
        header += count;
    }
    if (length > bytes.size() - header) bad("the signature is longer than /Contents");
    return header + length;
}

std::string signatureValue(const std::string& contents) {
    const std::size_t length = derLength(contents);
    if (contents.find_first_not_of('\0', length) != std::string::npos)
        bad("/Contents holds bytes other than zero padding after the signature");
    return contents.substr(0, length);
}

}  // namespace zv::host
