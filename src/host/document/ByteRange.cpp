#include "host/document/ByteRange.h"

#include <unistd.h>

#include <cerrno>

#include "host/HostError.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

[[noreturn]] void bad(const std::string& why) { throw HostError(Zarvena::win::ERROR_INVALID_DATA, why); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isPdfSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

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
    const std::uint64_t length = gapEnd() - gapStart();
    std::string gap(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;
    while (done < gap.size()) {
        const ssize_t n = ::pread(fd, gap.data() + done, gap.size() - done, static_cast<off_t>(gapStart() + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) bad("the /ByteRange gap cannot be read");
        done += static_cast<std::size_t>(n);
    }
    if (gap.front() != '<' || gap.back() != '>') bad("the /ByteRange gap is not the /Contents hex string");
    std::string decoded;
    decoded.reserve(gap.size() / 2);
    int high = -1;
    for (std::size_t i = 1; i + 1 < gap.size(); ++i) {
        if (isPdfSpace(gap[i])) continue;
        const int h = hexValue(gap[i]);
        if (h < 0) bad("/Contents is not a hex string");
        if (high < 0) {
            high = h;
        } else {
            decoded += static_cast<char>(high * 16 + h);
            high = -1;
        }
    }
    if (high >= 0) decoded += static_cast<char>(high * 16);
    if (decoded != contents) bad("/Contents is not the string in the /ByteRange gap");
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
