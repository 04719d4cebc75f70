/*
 * Copies a document into a temporary file in a folder and then renames it to its final name, so
 * the target is either the whole copy or absent. checkTarget refuses a target that is the source
 * itself, or a taken name when overwrite is off. openForCopy opens the source (regular files only)
 * and creates the temporary exclusively. copyContent then moves the bytes, and placeFile renames
 * the temporary or removes it. Failures are errno values turned into Win32 codes by lastError,
 * marked with whether the source side failed.
 */
#include "batch/FileCopy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

#include "batch/TemporaryOutput.h"
#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

namespace zv::batch {
namespace {

using Zarvena::UniqueFd;
using Zarvena::win::errnoToWin32;

std::uint32_t lastError(const std::filesystem::path& path) {
    // errno is read first because filesystem::exists below may change it. An ENOENT whose parent
    // folder is also missing is passed on with Missing::Folder.
    const int err = errno;
    if (err == ENOENT) {
        std::error_code ec;
        if (!std::filesystem::exists(path.parent_path(), ec)) return errnoToWin32(err, Zarvena::win::Missing::Folder);
    }
    return errnoToWin32(err);
}

// The same device and inode mean the same file, whatever path or link reached it.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Copies the rest of `in` into `out`; false with errno set on failure.
bool copyContent(int in, int out) {
    for (;;) {
        // Null offsets make each call advance both file offsets, up to 1 GiB per call, until it
        // returns 0 at the end of the input.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
        if (n > 0) continue;
        if (n == 0) return true;
        if (errno == EINTR) continue;
        // These four errno values mean the kernel cannot copy between this pair of files. The
        // read/write loop below then goes on from the offsets the earlier calls left.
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
        // write may take fewer bytes than asked, so the loop repeats until all n bytes of the
        // chunk are out.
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

// rename, or with overwrite off a rename that never replaces; link and
// unlink where the file system has no such rename.
int renameFile(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite) {
    if (overwrite) return ::rename(from.c_str(), to.c_str());
    // With RENAME_NOREPLACE, an existing target makes the call fail with EEXIST, which is returned
    // as -1.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only EINVAL and ENOSYS, meaning the flag is unavailable here, fall through to link.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // link also fails when the target exists, so this path never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

std::uint32_t checkTarget(const std::filesystem::path& source, const std::filesystem::path& target, bool overwrite) {
    struct stat to {};
    // lstat treats a dangling link at the target as a taken name. The stat calls below follow
    // links, so a link to the source is refused even with overwrite on.
    if (::lstat(target.c_str(), &to) != 0) return 0;
    struct stat from {};
    if (::stat(source.c_str(), &from) == 0) {
        struct stat followed {};
        if (::stat(target.c_str(), &followed) == 0 && sameFile(from, followed))
            return Zarvena::win::ERROR_SHARING_VIOLATION;
    }
    return overwrite ? 0 : Zarvena::win::ERROR_FILE_EXISTS;
}

namespace {

// Opens `source` for a copy and creates the temporary in `folder`.
CopyFailure openForCopy(const std::filesystem::path& source, const std::filesystem::path& folder, UniqueFd& in,
                        UniqueFd& out, std::filesystem::path& temporary, std::uint64_t& size) {
    // Non-blocking: a FIFO named like a document must not hang the batch.
    in.reset(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // Failures up to the creation of the temporary are source failures (true).
    if (!in) return {lastError(source), true};
    struct stat from {};
    if (::fstat(in.get(), &from) != 0) return {lastError(source), true};
    // Directories, FIFOs and devices are refused as access denied.
    if (!S_ISREG(from.st_mode)) return {Zarvena::win::ERROR_ACCESS_DENIED, true};
    const int flags = ::fcntl(in.get(), F_GETFL);
    // Blocking reads are restored once the file is known to be regular.
    if (flags >= 0) ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);
    size = static_cast<std::uint64_t>(from.st_size);

    temporary = temporaryPath(folder);
    // O_EXCL with O_NOFOLLOW never reuses an existing file or writes through a link. A failure
    // here is the folder's (false).
    out.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!out) return {lastError(temporary), false};
    return {};
}

}  // namespace

CopyFailure copyToTemporary(const std::filesystem::path& source, const std::filesystem::path& folder,
                            std::filesystem::path& temporary) {
    bool signInto = false;
    // No file size reaches this threshold, so the whole content is always copied.
    return prepareSigningCopy(source, folder, std::numeric_limits<std::uint64_t>::max(), temporary, signInto);
}

CopyFailure prepareSigningCopy(const std::filesystem::path& source, const std::filesystem::path& folder,
                               std::uint64_t signIntoFrom, std::filesystem::path& temporary, bool& signInto) {
    signInto = false;
    UniqueFd in;
    UniqueFd out;
    std::uint64_t size = 0;
    if (const CopyFailure failure = openForCopy(source, folder, in, out, temporary, size)) return failure;
    // For example, with a threshold of 50 MB an 80 MB source leaves the temporary empty and
    // signInto true.
    if (size >= signIntoFrom) {
        signInto = true;
        return {};
    }
    if (!copyContent(in.get(), out.get())) {
        // A read error is rare next to a full disk; both end the copy.
        const std::uint32_t code = lastError(temporary);
        ::unlink(temporary.c_str());
        return {code, false};
    }
    return {};
}

std::uint32_t placeFile(const std::filesystem::path& temporary, const std::filesystem::path& target, bool overwrite) {
    if (renameFile(temporary, target, overwrite) == 0) return 0;
    // errno from the failed rename or link is read before the unlink below.
    const std::uint32_t code = lastError(target);
    ::unlink(temporary.c_str());
    return code;
}

CopyFailure copyDocument(const std::filesystem::path& source, const std::filesystem::path& target, bool overwrite) {
    if (const std::uint32_t code = checkTarget(source, target, overwrite)) return {code, false};
    std::filesystem::path temporary;
    // The temporary lies in the target's own folder, so the final rename stays within one file
    // system.
    if (const CopyFailure failure = copyToTemporary(source, target.parent_path(), temporary)) return failure;
    return {placeFile(temporary, target, overwrite), false};
}

bool removeUnlessSource(const std::filesystem::path& target, const std::filesystem::path& source) {
    struct stat t {
    }, s{};
    // If either stat fails, the identity check is skipped and the unlink is tried.
    if (::stat(target.c_str(), &t) == 0 && ::stat(source.c_str(), &s) == 0 && sameFile(t, s)) return false;
    return ::unlink(target.c_str()) == 0;
}

}  // namespace zv::batch
