/*
 * Parses single DER elements from a byte span with bounds checks. A DerReader walks the elements
 * of a constructed value by moving its remaining span past each element it reads. Each Tlv's spans
 * point into the caller's bytes, so those bytes must outlive them.
 */
#include "pki/cades/DerReader.h"

namespace zv::pki::der {

std::optional<Tlv> DerReader::read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return std::nullopt;
    // High tag numbers (low five bits all set) do not occur in what we read.
    if ((bytes[0] & 0x1F) == 0x1F) return std::nullopt;
    std::size_t length = bytes[1];
    std::size_t header = 2;
    if (length & 0x80) {
        const std::size_t octets = length & 0x7F;
        // Zero length octets (the indefinite form) are refused. At most sizeof(size_t)-1 octets
        // are taken, so the shifted length cannot overflow size_t.
        if (octets == 0 || octets > sizeof(std::size_t) - 1 || bytes.size() < 2 + octets) return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | bytes[2 + i];
        header += octets;
    }
    // Compared by subtraction, since header + length could wrap around.
    if (length > bytes.size() - header) return std::nullopt;
    Tlv tlv;
    tlv.tag = bytes[0];
    tlv.content = bytes.subspan(header, length);
    tlv.whole = bytes.subspan(0, header + length);
    return tlv;
}

std::optional<std::uint8_t> DerReader::peekTag() const {
    if (rest_.empty()) return std::nullopt;
    return rest_[0];
}

std::optional<Tlv> DerReader::next() {
    std::optional<Tlv> tlv = read(rest_);
    if (tlv) rest_ = rest_.subspan(tlv->whole.size());
    return tlv;
}

std::optional<Tlv> DerReader::nextIf(std::uint8_t tag) {
    if (peekTag() != tag) return std::nullopt;
    return next();
}

}  // namespace zv::pki::der
