#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zv::host {

// A signature's /ByteRange, checked against the file before anything is
// read: four non-negative integers, starting at 0, the two ranges in order
// without overlap, both inside the file, and the gap between them exactly
// the /Contents hex string.
struct ByteRange {
    std::array<std::uint64_t, 4> values{};

    std::uint64_t gapStart() const { return values[0] + values[1]; }
    std::uint64_t gapEnd() const { return values[2]; }
    std::uint64_t coveredEnd() const { return values[2] + values[3]; }

    // Throws HostError(ERROR_INVALID_DATA) with the reason.
    static ByteRange check(QPDFObjectHandle array, std::uint64_t fileSize);
    // Reads the gap from fd and checks it is "<hex>" holding contents;
    // throws HostError(ERROR_INVALID_DATA) otherwise.
    void checkGap(int fd, const std::string& contents) const;
};

// The length of the DER element at the start of bytes (the signature
// without its zero padding); throws HostError(ERROR_INVALID_DATA).
std::size_t derLength(const std::string& bytes);

// The signature a /Contents string holds: the DER element at its start. Only
// zero padding may follow it; any other byte there means the placeholder was
// written over after signing, and the signature is refused as damaged
// (HostError(ERROR_INVALID_DATA)).
std::string signatureValue(const std::string& contents);

}  // namespace zv::host
