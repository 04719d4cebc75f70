/*
 * Serves the bytes a signature covers to a reader in chunks. It walks an ordered list of file and
 * memory pieces with a cursor (a piece index and a position within that piece) that only moves
 * forward. Each next call first checks for cancellation, then delivers at most the rest of one
 * piece, counts the bytes delivered and the largest chunk, and reports progress.
 */
#include "host/document/DataSource.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/HostError.h"
#include "host/document/SigningProgress.h"
#include "zvlib/WinError.h"

ZvDataSource_::ZvDataSource_(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

ZvDataSource_ ZvDataSource_::ofFile(int fd, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
    std::vector<Piece> pieces;
    // The pieces keep the order of the ranges, and their lengths are taken as given.
    for (const auto& [offset, length] : ranges) pieces.push_back(Piece{fd, nullptr, offset, length});
    return ZvDataSource_(std::move(pieces));
}

std::uint64_t ZvDataSource_::total() const {
    std::uint64_t sum = 0;
    for (const Piece& p : pieces_) sum += p.length;
    return sum;
}

bool ZvDataSource_::next(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* length) {
    *length = 0;
    // Checked before each chunk. A stopped reader sees an early end, and failed is set as well so
    // that its result is thrown away.
    if (progress_ != nullptr && progress_->cancelRequested()) {
        failed_ = true;
        cancelled_ = true;
        return false;
    }
    // Skips exhausted and zero-length pieces. For example, with pieces of 0 and 10 bytes at
    // position 0, the cursor moves to the second piece.
    while (index_ < pieces_.size() && position_ >= pieces_[index_].length) {
        ++index_;
        position_ = 0;
    }
    // A zero capacity or a null buffer returns false without moving the cursor, the same answer
    // the reader gets at the end.
    if (index_ >= pieces_.size() || capacity == 0 || buffer == nullptr) return false;
    const Piece& piece = pieces_[index_];
    // A chunk never spans two pieces. With 100 bytes left in a piece and a capacity of 4096, 100
    // bytes are given.
    const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity, piece.length - position_));
    if (piece.memory != nullptr) {
        std::memcpy(buffer, piece.memory + position_, want);
    } else {
        std::uint32_t done = 0;
        // pread may return fewer bytes than asked, so the loop runs until the chunk is full and
        // retries on EINTR.
        while (done < want) {
            const ssize_t n =
                ::pread(piece.fd, buffer + done, want - done, static_cast<off_t>(piece.offset + position_ + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int err = errno;
                throw zv::host::HostError(Zarvena::win::errnoToWin32(err),
                                          std::string("reading the signed bytes: ") + std::strerror(err));
            }
            // A zero read means the file ends before the range does.
            if (n == 0)
                throw zv::host::HostError(Zarvena::win::ERROR_HANDLE_EOF, "the signed byte range ends past the file");
            done += static_cast<std::uint32_t>(n);
        }
    }
    position_ += want;
    delivered_ += want;
    largest_ = std::max(largest_, want);
    if (progress_ != nullptr) progress_->advance(want);
    *length = want;
    return true;
}
