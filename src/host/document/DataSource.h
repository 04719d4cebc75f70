#pragma once

#include <cstdint>
#include <vector>

#include "contracts/HostTables.h"
#include "zvlib/Export.h"

namespace zv::host {
class SigningProgress;
}

// The bytes a signature covers: pieces of open files, read on demand, and
// pieces of memory, handed out in chunks no larger than the reader asks for.
// Never holds the document.
struct ZV_EXPORT ZvDataSource_ {
    struct Piece {
        int fd = -1;                   // a file piece, or
        const char* memory = nullptr;  // a memory piece (not owned)
        std::uint64_t offset = 0;      // in the file
        std::uint64_t length = 0;
    };
    explicit ZvDataSource_(std::vector<Piece> pieces);
    // Ranges (offset, length) of one file.
    static ZvDataSource_ ofFile(int fd, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges);

    // Fills buffer with the next chunk; false at the end (length 0). Throws
    // HostError when a file cannot be read.
    bool next(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* length);

    std::uint64_t delivered() const { return delivered_; }
    std::uint64_t total() const;
    std::uint32_t largestChunk() const { return largest_; }
    // Set when a read failed: the reader saw an early end, and whatever it
    // computed must not be used.
    bool failed() const { return failed_; }
    void markFailed() { failed_ = true; }

    // Reports each chunk to `progress` and ends early, failed and
    // cancelled, once it asks to stop.
    void watch(zv::host::SigningProgress* progress) { progress_ = progress; }
    bool cancelled() const { return cancelled_; }

private:
    std::vector<Piece> pieces_;
    std::size_t index_ = 0;
    std::uint64_t position_ = 0;  // within the current piece
    std::uint64_t delivered_ = 0;
    std::uint32_t largest_ = 0;
    bool failed_ = false;
    bool cancelled_ = false;
    zv::host::SigningProgress* progress_ = nullptr;
};
