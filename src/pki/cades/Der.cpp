/*
 * Encodes DER by hand. Each public function returns one complete tag-length-value built from parts
 * that are already encoded, so larger structures are built by nesting calls, such as a sequence
 * around an oid. Lengths use the one-byte short form below 128 and the minimal long form above it.
 * SET OF content is sorted by its encodings, and object identifiers are parsed from dotted text.
 */
#include "pki/cades/Der.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zv::pki::der {
namespace {

void appendLength(Bytes& out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    // Long form: 0x80 plus the count of length bytes, then the length big-endian with no leading
    // zeros. For example, 300 (0x12C) is collected as 2C 01 and written as 82 01 2C.
    std::uint8_t buf[sizeof(std::size_t)];
    int n = 0;
    for (std::size_t v = length; v != 0; v >>= 8) buf[n++] = static_cast<std::uint8_t>(v & 0xFF);
    out.push_back(static_cast<std::uint8_t>(0x80 | n));
    while (n > 0) out.push_back(buf[--n]);
}

// Writes v in base 128, most significant group first, with the high bit set on every byte but the
// last. For example, 643 becomes 85 03. Ten bytes hold any 64-bit value.
void appendBase128(Bytes& out, std::uint64_t v) {
    std::uint8_t buf[10];
    int n = 0;
    do {
        buf[n++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(buf[--n] | 0x80));
    out.push_back(buf[0]);
}

}  // namespace

Bytes tlv(std::uint8_t tag, std::span<const std::uint8_t> content) {
    Bytes out;
    // Leaves room for the tag and a long-form length of up to four octets; larger contents just
    // reallocate.
    out.reserve(content.size() + 6);
    out.push_back(tag);
    appendLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes concat(std::initializer_list<std::span<const std::uint8_t>> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes sequence(std::initializer_list<std::span<const std::uint8_t>> parts) { return tlv(kSequence, concat(parts)); }

Bytes sequenceOf(const std::vector<Bytes>& items) {
    Bytes content;
    for (const auto& i : items) content.insert(content.end(), i.begin(), i.end());
    return tlv(kSequence, content);
}

bool encodingBefore(const Bytes& a, const Bytes& b) {
    // memcmp with explicit lengths: GCC 12 at -O3 misreads the bounds of the
    // standard vector comparison.
    const std::size_t common = std::min(a.size(), b.size());
    // memcmp is skipped for zero common bytes, where an empty vector's data() may be null.
    const int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    return c != 0 ? c < 0 : a.size() < b.size();
}

Bytes setOf(const std::vector<Bytes>& items) {
    // DER orders SET OF elements by their encodings.
    std::vector<Bytes> sorted = items;
    std::sort(sorted.begin(), sorted.end(), encodingBefore);
    Bytes content;
    for (const auto& i : sorted) content.insert(content.end(), i.begin(), i.end());
    return tlv(kSet, content);
}

Bytes octetString(std::span<const std::uint8_t> bytes) { return tlv(kOctetString, bytes); }

Bytes oid(std::string_view dotted) {
    std::vector<std::uint64_t> arcs;
    const char* p = dotted.data();
    const char* end = p + dotted.size();
    while (p < end) {
        std::uint64_t v = 0;
        auto [next, ec] = std::from_chars(p, end, v);
        // from_chars refuses signs, spaces and empty arcs, so a leading dot or two dots in a row
        // fail here. A trailing dot is refused just below.
        if (ec != std::errc() || next == p) throw std::invalid_argument("bad object identifier");
        arcs.push_back(v);
        p = next;
        if (p < end) {
            if (*p != '.' || p + 1 == end) throw std::invalid_argument("bad object identifier");
            ++p;
        }
    }
    // The first two arcs are packed as first*40+second, so the first arc must be 0, 1 or 2, and
    // under 0 or 1 the second must stay below 40. For example, 1.2 packs to 42 (0x2A).
    if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39))
        throw std::invalid_argument("bad object identifier");
    Bytes content;
    appendBase128(content, arcs[0] * 40 + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i) appendBase128(content, arcs[i]);
    return tlv(0x06, content);
}

Bytes explicitTag(unsigned n, std::span<const std::uint8_t> inner) {
    // Constructed context-specific class 0xA0, with n kept to its low five bits; for example, [1]
    // gives tag 0xA1.
    return tlv(static_cast<std::uint8_t>(0xA0 | (n & 0x1F)), inner);
}

Bytes algorithm(std::string_view dotted) { return sequence({oid(dotted)}); }

}  // namespace zv::pki::der
