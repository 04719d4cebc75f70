#pragma once

// A small DER reader for the few places where the exact bytes of an element
// matter (what a hash covers, the order of attributes on the wire) and
// OpenSSL's re-encoding would not do. Definite lengths only, as DER has.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zv::pki::der {

// One element: its tag byte, its content, and the whole TLV.
struct Tlv {
    std::uint8_t tag = 0;
    std::span<const std::uint8_t> content;
    std::span<const std::uint8_t> whole;
};

// Reads the elements of a constructed value one after another. Every read
// checks the lengths against what is left, so hostile bytes give nullopt
// and never a read past the end.
class DerReader {
public:
    explicit DerReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    bool atEnd() const { return rest_.empty(); }
    // The tag of the next element; nullopt at the end.
    std::optional<std::uint8_t> peekTag() const;
    // The next element; nullopt when it is missing or malformed.
    std::optional<Tlv> next();
    // The next element when it has this tag; nullopt (nothing consumed) otherwise.
    std::optional<Tlv> nextIf(std::uint8_t tag);

    // The element at the start of bytes (trailing bytes allowed).
    static std::optional<Tlv> read(std::span<const std::uint8_t> bytes);

private:
    std::span<const std::uint8_t> rest_;
};

}  // namespace zv::pki::der
