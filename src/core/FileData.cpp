/*
 * Reads whole files and the pixel size of images through a FILE handle that File closes on every
 * return. Both functions first require a regular file of known size. imageSize then reads a
 * 24-byte header and recognises JPEG, GIF and PNG by its leading bytes.
 */
#include "core/FileData.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace zv::core {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openForReading(const char* path) {
    if (path == nullptr) return nullptr;
    return File(std::fopen(path, "rb"));
}

bool fileSize(std::FILE* f, std::uint64_t* size) {
    struct stat st {};
    // Anything that is not a regular file, such as a directory or a device, is refused.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool readAt(std::FILE* f, std::uint64_t pos, std::uint8_t* out, std::size_t count) {
    // fseek takes a long, so an offset beyond its range fails instead of wrapping.
    if (pos > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) return false;
    if (std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0) return false;
    return std::fread(out, 1, count, f) == count;
}

bool isSofMarker(std::uint8_t m) {
    switch (m) {
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0xC9:
        case 0xCA:
        case 0xCB:
            return true;
        default:
            return false;
    }
}

// Big-endian: the bytes {0x01, 0x2C} give 300.
std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

bool readFileData(const char* path, std::uint8_t* buffer, std::uint32_t* length) {
    if (length == nullptr) return false;
    File f = openForReading(path);
    if (!f) return false;
    std::uint64_t size = 0;
    if (!fileSize(f.get(), &size) || size > std::numeric_limits<std::uint32_t>::max()) return false;
    if (buffer == nullptr) {
        *length = static_cast<std::uint32_t>(size);
        return true;
    }
    // The caller's length must match the size exactly; the file is read from its start in one
    // fread.
    if (*length != size) return false;
    return std::fread(buffer, 1, size, f.get()) == size;
}

bool imageSize(const char* path, std::uint32_t* width, std::uint32_t* height) {
    if (width == nullptr || height == nullptr) return false;
    File f = openForReading(path);
    if (!f) return false;
    std::uint64_t size = 0;
    if (!fileSize(f.get(), &size) || size < 24) return false;

    std::uint8_t h[24] = {};
    if (!readAt(f.get(), 0, h, sizeof h)) return false;

    if (h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) {
        if (h[3] == 0xE0 && std::memcmp(h + 6, "JFIF", 4) == 0) {
            // The marker of the current segment sits at h[2..3], its length at h[4..5].
            std::uint64_t pos = 2;
            // Each step jumps over the two marker bytes and the segment length, which counts
            // itself: an APP0 segment of length 16 at position 2 moves pos to 20.
            while (!isSofMarker(h[3])) {
                pos += 2 + be16(h + 4);
                // The next read needs 12 bytes: the marker, the length and the frame header up to
                // the width.
                if (pos + 12 > size) break;
                if (!readAt(f.get(), pos, h + 2, 12)) return false;
                if (h[2] != 0xFF) break;
            }
        }
        // After the loop h[0] and h[1] still hold the start bytes, so this test turns on h[2]: a
        // loop that stopped on a non-marker byte gives false.
        if (!(h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF)) return false;
        *height = be16(h + 7);
        *width = be16(h + 9);
        return true;
    }
    if (h[0] == 'G' && h[1] == 'I' && h[2] == 'F') {
        *width = h[6] + h[7] * 256u;
        *height = h[8] + h[9] * 256u;
        return true;
    }
    static const std::uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // The signature is followed by the first chunk's length and type, and IHDR begins with the
    // big-endian width and height.
    if (std::memcmp(h, kPng, 8) == 0 && std::memcmp(h + 12, "IHDR", 4) == 0) {
        *width = be32(h + 16);
        *height = be32(h + 20);
        return true;
    }
    return false;
}

}  // namespace zv::core
