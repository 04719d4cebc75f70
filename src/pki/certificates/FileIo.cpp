/*
 * Wraps POSIX file calls for the certificate code and turns failures into PkiError, most with a
 * code from codeForErrno and a message naming the path and the strerror text. readFile reads a
 * bounded regular file. writeFileAtomic replaces a file through a temporary beside it.
 * writeFileExclusive creates a file that must not exist yet. createFolders makes each missing
 * folder of a path.
 */
#include "pki/certificates/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pki/PkiError.h"
#include "zvlib/FileKind.h"
#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

namespace zv::pki::fileio {
namespace {

using Zarvena::fileKindText;

using Zarvena::UniqueFd;

[[noreturn]] void fail(int err, const std::filesystem::path& path, const char* what) {
    throw PkiError(codeForErrno(err, path), std::string(what) + " " + path.string() + ": " + std::strerror(err));
}

void writeAll(int fd, std::span<const std::uint8_t> data, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        // write may store fewer bytes than asked, so the loop resumes at the first unwritten byte.
        // A call interrupted by a signal is retried.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, path, "cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::uint32_t codeForErrno(int err, const std::filesystem::path& path) {
    using Zarvena::win::Missing;
    // ENOENT is split by whether the parent folder exists. For /a/b/c.cer with /a/b present the
    // object is missing; otherwise the folder is. An error while checking counts as a missing
    // folder.
    if (err == ENOENT) {
        std::error_code ec;
        const bool parentExists = std::filesystem::is_directory(path.parent_path(), ec);
        return Zarvena::win::errnoToWin32(err, parentExists ? Missing::Object : Missing::Folder);
    }
    return Zarvena::win::errnoToWin32(err);
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path, std::size_t maxSize, Links links) {
    // O_NONBLOCK: opening a named pipe must not wait for a writer; it has
    // no effect on the reads of a regular file.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0);
    UniqueFd fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        const int err = errno;
        // With O_NOFOLLOW, a symbolic link as the last component fails with ELOOP, which gets its
        // own message.
        if (err == ELOOP && links == Links::Refuse)
            throw PkiError(codeForErrno(err, path), "cannot open " + path.string() + ": a symbolic link, refused here");
        fail(err, path, "cannot open");
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail(errno, path, "cannot read");
    // Folders, devices and pipes are refused with the code that EISDIR maps to.
    if (!S_ISREG(st.st_mode))
        throw PkiError(codeForErrno(EISDIR, path),
                       "cannot read " + path.string() + ": " + fileKindText(st.st_mode) + ", not a regular file");
    // The size is checked once from fstat and again during the read.
    if (static_cast<std::uint64_t>(st.st_size) > maxSize)
        throw PkiError(Zarvena::win::ERROR_FILE_TOO_LARGE, "file too large: " + path.string());
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, path, "cannot read");
        }
        if (n == 0) break;
        // The file may grow while we read it.
        if (data.size() + static_cast<std::size_t>(n) > maxSize)
            throw PkiError(Zarvena::win::ERROR_FILE_TOO_LARGE, "file too large: " + path.string());
        data.insert(data.end(), buf, buf + n);
    }
    return data;
}

void writeFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> data, unsigned mode) {
    // The temporary sits next to the target, so rename stays on one file system and replaces the
    // target in one step. mkostemp fills the X's with a unique suffix.
    std::string temp = path.string() + ".tmp.XXXXXX";
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) fail(errno, path, "cannot create");
    const std::filesystem::path tempPath(temp);
    try {
        // mkostemp creates the file with mode 0600, so the wanted mode is set explicitly.
        if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) fail(errno, path, "cannot set the mode of");
        writeAll(fd.get(), data, path);
        // The data reaches the disk before rename makes it visible under the target name. A failed
        // close can also report a lost write.
        if (::fsync(fd.get()) != 0) fail(errno, path, "cannot write");
        if (fd.close() != 0) fail(errno, path, "cannot write");
        if (::rename(temp.c_str(), path.c_str()) != 0) fail(errno, path, "cannot replace");
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

void writeFileExclusive(const std::filesystem::path& path, std::span<const std::uint8_t> data, unsigned mode) {
    // O_EXCL makes the call fail when the path exists, so an existing file is never overwritten.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (fd.get() < 0) fail(errno, path, "cannot create");
    try {
        // The umask may have narrowed the mode; never widened it.
        if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) fail(errno, path, "cannot set the mode of");
        writeAll(fd.get(), data, path);
        if (::fsync(fd.get()) != 0) fail(errno, path, "cannot write");
        if (fd.close() != 0) fail(errno, path, "cannot write");
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
}

void createFolders(const std::filesystem::path& folder, unsigned mode) {
    std::filesystem::path current;
    // Builds the path one component at a time. For an absolute path the first component is the
    // root, for which mkdir reports EEXIST.
    for (const auto& part : folder) {
        current /= part;
        // EEXIST is accepted even for a plain file; the stat below catches a last component that
        // is not a folder.
        if (::mkdir(current.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST) continue;
        fail(errno, current, "cannot create the folder");
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) fail(errno, folder, "cannot create the folder");
    if (!S_ISDIR(st.st_mode)) fail(ENOTDIR, folder, "not a folder:");
}

bool removeFile(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0) return true;
    // A file that is already missing is not an error.
    if (errno == ENOENT) return false;
    fail(errno, path, "cannot remove");
}

}  // namespace zv::pki::fileio
