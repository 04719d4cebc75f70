#include "host/document/SignedFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>

#include "host/HostError.h"
#include "host/document/PdfDocument.h"
#include "zvlib/Hex.h"
#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace win = Zarvena::win;

namespace {

[[noreturn]] void fail(const std::string& what) {
    const int err = errno;
    throw HostError(win::errnoToWin32(err), what + ": " + std::strerror(err));
}

void writeAll(int fd, const char* data, std::size_t length, const std::string& path) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("writing " + path);
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void pwriteAll(int fd, const char* data, std::size_t length, std::uint64_t offset, const std::string& path) {
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("writing " + path);
        data += n;
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::size_t>(n);
    }
}

// Copied in steps of this, so that an abandoned save stops copying soon.
constexpr std::uint64_t kCopyStep = 64u << 20;

// The kernel copies without passing the bytes through us where it can.
void copyFile(int from, int to, std::uint64_t length, const std::string& path, const std::stop_token& stop) {
    std::uint64_t done = 0;
    bool kernelCopy = true;
    std::vector<char> buffer;
    while (done < length) {
        if (stop.stop_requested()) throw HostError(win::ERROR_CANCELLED, "the save was abandoned");
        if (kernelCopy) {
            const ssize_t n =
                ::copy_file_range(from, nullptr, to, nullptr, std::min<std::uint64_t>(length - done, kCopyStep), 0);
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0)
                throw HostError(win::ERROR_HANDLE_EOF, path + ": the document became shorter while it was signed");
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) fail("copying " + path);
            kernelCopy = false;
            buffer.resize(1 << 20);
        }
        const ssize_t n = ::read(from, buffer.data(), std::min<std::uint64_t>(buffer.size(), length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("reading " + path);
        if (n == 0) throw HostError(win::ERROR_HANDLE_EOF, path + ": the document became shorter while it was signed");
        writeAll(to, buffer.data(), static_cast<std::size_t>(n), path);
        done += static_cast<std::uint64_t>(n);
    }
}

// A temporary file that disappears unless it was put in place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& beside) {
        std::string pattern = beside.string() + ".zvsign-XXXXXX";
        fd_.reset(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!fd_) fail("creating a temporary file beside " + beside.string());
        path_ = pattern;
    }
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    void commit(const std::filesystem::path& target, bool flush) {
        if (flush && ::fsync(fd_.get()) != 0) fail("flushing " + path_);
        if (::rename(path_.c_str(), target.c_str()) != 0) fail("replacing " + target.string());
        path_.clear();
    }

private:
    Zarvena::UniqueFd fd_;
    std::string path_;
};

// Documents above this size are copied on a second thread.
constexpr std::uint64_t kCopyAsideFrom = 1u << 20;

// Writes the update after the original bytes at `at`: the part before the
// value, the value's zeros, the part after it.
void writeUpdate(int fd, std::uint64_t at, const IncrementalUpdate::Bytes& update, const std::string& path) {
    pwriteAll(fd, update.before.data(), update.before.size(), at, path);
    at += update.before.size();
    static const std::string zeros(64 * 1024, '0');
    for (std::uint64_t left = update.hexZeros; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        pwriteAll(fd, zeros.data(), n, at, path);
        at += n;
        left -= n;
    }
    pwriteAll(fd, update.after.data(), update.after.size(), at, path);
}

// The value as the placeholder takes it: upper-case hex, never cut.
std::string valueHex(const std::vector<std::uint8_t>& value, const IncrementalUpdate::Bytes& update) {
    if (value.empty()) throw HostError(win::NTE_BAD_SIGNATURE, "the handler produced no signature value");
    if (value.size() * 2 > update.hexZeros)
        throw HostError(win::NTE_BAD_LEN, "the signature value (" + std::to_string(value.size()) +
                                              " bytes) is longer than its placeholder (" +
                                              std::to_string(update.hexZeros / 2) + " bytes)");
    return zv::toHex(value);
}

// What the handler reads: the original bytes from the document, the
// update's from memory (the same bytes the file gets), without the value.
ZvDataSource_ coveredBytes(int original, std::uint64_t originalSize, const IncrementalUpdate::Bytes& update) {
    return ZvDataSource_({{original, nullptr, 0, originalSize},
                          {-1, update.before.data(), 0, update.before.size() - 1},      // without the '<'
                          {-1, update.after.data() + 1, 0, update.after.size() - 1}});  // without the '>'
}

// Cuts a file back to `size` bytes (the document to its own, a separate file
// to none) unless the save completed.
class AppendGuard {
public:
    AppendGuard(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~AppendGuard() {
        if (armed_) (void)::ftruncate(fd_, static_cast<off_t>(size_));
    }
    AppendGuard(const AppendGuard&) = delete;
    AppendGuard& operator=(const AppendGuard&) = delete;
    void complete() { armed_ = false; }

private:
    int fd_;
    std::uint64_t size_;
    bool armed_ = true;
};

}  // namespace

void SignedFileWriter::write(PdfDocument& document, const IncrementalUpdate::Bytes& update,
                             const ComputeValue& computeValue, Flush flush, Placement placement,
                             const std::filesystem::path& separateFile) {
    const std::filesystem::path& path = document.path();
    const std::uint64_t originalSize = document.fileSize();
    const int mode = placement == Placement::AppendInPlace ? O_RDWR : O_RDONLY;
    Zarvena::UniqueFd original(::open(path.c_str(), mode | O_CLOEXEC));
    if (!original) fail("opening " + path.string());
    struct stat info {};
    if (::fstat(original.get(), &info) != 0) fail("reading " + path.string());
    if (static_cast<std::uint64_t>(info.st_size) != originalSize)
        throw HostError(win::ERROR_SHARING_VIOLATION, path.string() + ": the document changed since it was opened");
    const auto& r = update.byteRange;
    if (r[1] < originalSize || update.before.empty() || update.after.empty() ||
        r[1] - originalSize != update.before.size() - 1 || r[3] != update.after.size() - 1)
        throw std::logic_error("the byte range does not match the update");

    if (placement == Placement::AppendInPlace) {
        // Only bytes after the original are ever written; any failure cuts
        // them off again.
        AppendGuard guard(original.get(), originalSize);
        writeUpdate(original.get(), originalSize, update, path.string());
        ZvDataSource_ data = coveredBytes(original.get(), originalSize, update);
        const std::string hex = valueHex(computeValue(data), update);
        pwriteAll(original.get(), hex.data(), hex.size(), update.contentsOffset, path.string());
        if (flush == Flush::Now && ::fsync(original.get()) != 0) fail("flushing " + path.string());
        guard.complete();
        return;
    }

    Zarvena::UniqueFd copySource(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!copySource) fail("opening " + path.string());
    std::optional<TemporaryFile> temp;
    Zarvena::UniqueFd separate;
    int out = -1;
    std::string outPath;
    if (placement == Placement::SeparateFile) {
        if (separateFile.empty()) throw std::logic_error("no file for the signed document");
        separate.reset(::open(separateFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
        if (!separate) fail("opening " + separateFile.string());
        out = separate.get();
        outPath = separateFile.string();
    } else {
        temp.emplace(path);
        if (::fchmod(temp->fd(), info.st_mode & 07777) != 0) fail("setting the mode of " + temp->path());
        out = temp->fd();
        outPath = temp->path();
    }
    // Empties the separate file unless the save completed; declared before
    // the copier, so the copier has stopped when it runs.
    AppendGuard emptied(out, 0);
    if (placement != Placement::SeparateFile) emptied.complete();

    // A large document's copy is written on a second thread while the
    // handler reads the same bytes: the original's from the document, the
    // update's from memory. Copying and flushing then cost no time of their
    // own. A small one is written first: a thread costs more.
    const bool aside = originalSize > kCopyAsideFrom;
    std::exception_ptr copyError;
    // A second thread's copy stops when the handler's reading fails: the
    // thread is told to stop as it goes out of scope.
    const auto writeCopy = [&](const std::stop_token& stop) {
        try {
            copyFile(copySource.get(), out, originalSize, path.string(), stop);
            writeUpdate(out, originalSize, update, outPath);
            // Flushed here, while the handler still hashes, the file costs
            // little more to flush again before it is placed.
            if ((flush == Flush::Now || aside) && ::fdatasync(out) != 0) fail("flushing " + outPath);
        } catch (...) {
            copyError = std::current_exception();
        }
    };
    std::jthread copier;
    if (aside)
        copier = std::jthread(writeCopy);
    else
        writeCopy(std::stop_token());

    ZvDataSource_ data = coveredBytes(original.get(), originalSize, update);
    const std::vector<std::uint8_t> value = computeValue(data);
    if (copier.joinable()) copier.join();
    if (copyError) std::rethrow_exception(copyError);
    const std::string hex = valueHex(value, update);
    pwriteAll(out, hex.data(), hex.size(), update.contentsOffset, outPath);
    if (temp) {
        temp->commit(path, flush == Flush::Now);
        return;
    }
    if (flush == Flush::Now && ::fsync(out) != 0) fail("flushing " + outPath);
    emptied.complete();
}

}  // namespace zv::host
