#include "batch/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

namespace zv::batch {
namespace {

using Zarvena::UniqueFd;
using Zarvena::win::errnoToWin32;

std::uint32_t lastError(const std::filesystem::path& path) {
    const int err = errno;
    if (err == ENOENT) {
        std::error_code ec;
        if (!std::filesystem::exists(path.parent_path(), ec)) return errnoToWin32(err, Zarvena::win::Missing::Folder);
    }
    return errnoToWin32(err);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Copies the rest of `in` into `out`; false with errno set on failure.
bool copyContent(int in, int out) {
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
        if (n > 0) continue;
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
        break;  // not supported between these files: plain reads and writes
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

}  // namespace

std::uint32_t copyDocument(const std::filesystem::path& source, const std::filesystem::path& target, bool overwrite) {
    // Non-blocking: a FIFO named like a document must not hang the batch.
    const UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in) return lastError(source);
    struct stat from {};
    if (::fstat(in.get(), &from) != 0) return lastError(source);
    if (!S_ISREG(from.st_mode)) return Zarvena::win::ERROR_ACCESS_DENIED;
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags >= 0) ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);

    bool created = true;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && overwrite) {
        created = false;
        fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0) return lastError(target);
    const UniqueFd out(fd);
    struct stat to {};
    if (::fstat(out.get(), &to) != 0) return lastError(target);
    if (sameFile(from, to)) return Zarvena::win::ERROR_SHARING_VIOLATION;
    if (!created && ::ftruncate(out.get(), 0) != 0) return lastError(target);

    if (!copyContent(in.get(), out.get())) {
        const std::uint32_t code = lastError(target);
        ::unlink(target.c_str());
        return code;
    }
    return 0;
}

bool removeUnlessSource(const std::filesystem::path& target, const std::filesystem::path& source) {
    struct stat t {}, s {};
    if (::stat(target.c_str(), &t) == 0 && ::stat(source.c_str(), &s) == 0 && sameFile(t, s)) return false;
    return ::unlink(target.c_str()) == 0;
}

}  // namespace zv::batch
