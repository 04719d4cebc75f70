/*
 * Serves qpdf the first length bytes of a file as if they were the whole file. Reads go through
 * pread at position_ and are clamped to length_, and SEEK_END counts from length_, so no byte past
 * the prefix is ever returned. position_ is the only cursor: seek, rewind, read, unreadCh and
 * findAndSkipNextEOL all move it, and read also sets last_offset.
 */
#include "host/document/PrefixInputSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "host/HostError.h"
#include "zvlib/WinError.h"

namespace zv::host {

PrefixInputSource::PrefixInputSource(const std::filesystem::path& path, std::uint64_t length)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
      name_(path.string()),
      length_(static_cast<qpdf_offset_t>(length)) {
    if (!fd_) {
        const int err = errno;
        throw HostError(Zarvena::win::errnoToWin32(err), name_ + ": " + std::strerror(err));
    }
}

// Offsets are checked against base before they are added, so the result neither goes negative nor
// overflows; with length_ 5000, seek(-100, SEEK_END) lands at 4900.
void PrefixInputSource::seek(qpdf_offset_t offset, int whence) {
    qpdf_offset_t base = 0;
    if (whence == SEEK_CUR)
        base = position_;
    else if (whence == SEEK_END)
        base = length_;
    // qpdf's own file source reports a bad seek as an error; so do we.
    if (offset < -base) throw std::runtime_error(name_ + ": seek before the start of the file");
    if (offset > std::numeric_limits<qpdf_offset_t>::max() - base) throw std::runtime_error(name_ + ": seek too far");
    position_ = base + offset;
}

size_t PrefixInputSource::read(char* out, size_t length) {
    last_offset = position_;
    // At or past the prefix's end, including after a seek beyond it, read returns 0 as end of
    // file.
    if (position_ >= length_) return 0;
    const auto available = static_cast<std::uint64_t>(length_ - position_);
    if (length > available) length = static_cast<size_t>(available);
    size_t done = 0;
    // pread may return fewer bytes than asked; the loop retries after EINTR and ends early only
    // when the file itself runs out.
    while (done < length) {
        const ssize_t n =
            ::pread(fd_.get(), out + done, length - done, static_cast<off_t>(position_) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error(name_ + ": read failed: " + std::strerror(errno));
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    position_ += static_cast<qpdf_offset_t>(done);
    return done;
}

void PrefixInputSource::unreadCh(char) {
    // ch is not compared; stepping back makes the byte before the position the next one read.
    if (position_ > 0) --position_;
}

// As qpdf's own sources do: the offset of the next end-of-line, leaving the
// position after the run of CR and LF characters that starts there.
qpdf_offset_t PrefixInputSource::findAndSkipNextEOL() {
    // From position 0 over "ab\r\nc", this returns 2 and leaves the position at 4, on 'c'; with no
    // CR or LF before the end, it returns the position where reading stopped.
    char out[4096];
    for (;;) {
        const qpdf_offset_t start = position_;
        const size_t n = read(out, sizeof out);
        if (n == 0) return position_;
        for (size_t i = 0; i < n; ++i) {
            if (out[i] != '\r' && out[i] != '\n') continue;
            const qpdf_offset_t eol = start + static_cast<qpdf_offset_t>(i);
            // The chunk read went past the end-of-line, so the position is moved back to it before
            // the CR/LF run is skipped.
            position_ = eol;
            char c = 0;
            while (read(&c, 1) == 1) {
                if (c != '\r' && c != '\n') {
                    unreadCh(c);
                    break;
                }
            }
            return eol;
        }
    }
}

}  // namespace zv::host
