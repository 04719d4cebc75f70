#pragma once

// A small DER writer for the CAdES attributes OpenSSL has no type for. Each
// function returns one complete TLV.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace zv::pki::der {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kSequence = 0x30;
inline constexpr std::uint8_t kSet = 0x31;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kNull = 0x05;
inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kGeneralizedTime = 0x18;

Bytes tlv(std::uint8_t tag, std::span<const std::uint8_t> content);
Bytes sequence(std::initializer_list<std::span<const std::uint8_t>> parts);
Bytes sequenceOf(const std::vector<Bytes>& items);
Bytes setOf(const std::vector<Bytes>& items);
// The order of encodings in a DER SET OF: byte by byte, a prefix first.
bool encodingBefore(const Bytes& a, const Bytes& b);
Bytes octetString(std::span<const std::uint8_t> bytes);
// Dotted text form, e.g. "1.2.643.7.1.1.2.2". Throws std::invalid_argument.
Bytes oid(std::string_view dotted);
// [n] EXPLICIT around one complete TLV.
Bytes explicitTag(unsigned n, std::span<const std::uint8_t> inner);
// AlgorithmIdentifier with absent parameters.
Bytes algorithm(std::string_view dotted);

Bytes concat(std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace zv::pki::der
