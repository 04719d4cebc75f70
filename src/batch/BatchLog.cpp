#include "batch/BatchLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "batch/BatchError.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::batch {
namespace {

namespace fs = std::filesystem;

// The same code for every cause: the front ends report the log's folder or
// file as not found, whatever the system said.
const std::uint32_t kCannotCreate = Zarvena::win::hresultFromWin32(Zarvena::win::ERROR_PATH_NOT_FOUND);

// Names tried for one second before giving up: a batch per second is
// already far more than anyone starts by hand.
constexpr int kMaxNamesPerSecond = 1000;

std::string startTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) throw BatchError(kCannotCreate, "no local time for the log name");
    char text[64];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local) == 0)
        throw BatchError(kCannotCreate, "no local time for the log name");
    return text;
}

fs::path logFolder(const std::u16string& folder) {
    if (folder.empty()) return BatchLog::defaultFolder();
    std::error_code error;
    fs::path path = fs::absolute(fs::path(Zarvena::text::utf16ToUtf8(folder)), error);
    if (error) throw BatchError(kCannotCreate, "the log folder has no absolute path");
    return path;
}

void makeFolder(const fs::path& folder) {
    if (folder == folder.root_path()) return;
    std::error_code error;
    fs::create_directories(folder, error);
    // A folder that exists already is what we want; a file of that name
    // fails below, when the log file cannot be created in it.
    if (error && error != std::errc::file_exists && !fs::exists(folder, error))
        throw BatchError(kCannotCreate, "the log folder cannot be created");
}

}  // namespace

BatchLog::~BatchLog() { close(); }

fs::path BatchLog::defaultFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::path("/tmp");
    std::error_code error;
    fs::path absolute = fs::absolute(base, error);
    return (error ? base : absolute) / "ZarvenaPDF";
}

void BatchLog::open(const std::u16string& folder) {
    close();
    const fs::path dir = logFolder(folder);
    makeFolder(dir);
    const std::string stamp = startTimeText();
    for (int n = 1; n <= kMaxNamesPerSecond; ++n) {
        const std::string name = n == 1 ? stamp + ".log" : stamp + " (" + std::to_string(n) + ").log";
        const fs::path file = dir / name;
        // O_EXCL: a run started in the same second keeps its own log.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            fullPath_ = Zarvena::text::utf8ToUtf16(file.lexically_normal().string());
            return;
        }
        if (errno != EEXIST) break;
    }
    throw BatchError(kCannotCreate, "the log file cannot be created in " + dir.string());
}

void BatchLog::writeLine(const std::u16string& text) {
    if (fd_ < 0) return;
    const std::string bytes = Zarvena::text::utf16ToUtf8(text) + "\r\n";
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw BatchLogWriteError{errno};
        }
        if (n == 0) throw BatchLogWriteError{EIO};
        done += static_cast<std::size_t>(n);
    }
}

void BatchLog::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace zv::batch
