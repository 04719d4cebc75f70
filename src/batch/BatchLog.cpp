#include "batch/BatchLog.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "batch/BatchError.h"
#include "batch/DisplayText.h"
#include "zvlib/FdIo.h"
#include "zvlib/TextCodec.h"
#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

namespace zv::batch {
namespace {

namespace fs = std::filesystem;
using Zarvena::UniqueFd;

// The same code for every cause: the front ends report the log's folder or
// file as not found, with the folder named.
const std::uint32_t kCannotCreate = Zarvena::win::hresultFromWin32(Zarvena::win::ERROR_PATH_NOT_FOUND);

// Names tried for one second before giving up: a batch per second is
// already far more than anyone starts by hand.
constexpr int kMaxNamesPerSecond = 1000;

[[noreturn]] void cannotUse(const fs::path& folder, const std::string& why) {
    // Shown on the console: a folder's name must not bring its own lines.
    const std::string shown = Zarvena::text::utf16ToUtf8(displayText(Zarvena::text::utf8ToUtf16(folder.string())));
    throw BatchError(kCannotCreate, "the log folder cannot be used", shown + " (" + why + ")");
}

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

// A folder the user named: created with its parents, opened as it is.
UniqueFd openGivenFolder(const fs::path& folder) {
    if (folder != folder.root_path()) {
        std::error_code error;
        fs::create_directories(folder, error);
        // A folder that exists already is what we want; anything else
        // fails when it is opened.
    }
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) cannotUse(folder, std::strerror(errno));
    return fd;
}

// The per-user default: its parents are made private as the base
// directory rules ask; the folder itself must be a real directory of this
// user, never reached through a symbolic link, so that no other user can
// read or plant logs there.
UniqueFd openDefaultFolder(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (partial == partial.root_path()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) cannotUse(partial, std::strerror(errno));
    }
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) cannotUse(folder, errno == ELOOP || errno == ENOTDIR ? "not a directory" : std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) cannotUse(folder, std::strerror(errno));
    if (st.st_uid != ::geteuid()) cannotUse(folder, "owned by another user");
    if ((st.st_mode & 022) != 0) cannotUse(folder, "writable by other users");
    return fd;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

}  // namespace

BatchLog::~BatchLog() { close(); }

fs::path BatchLog::defaultFolder() {
    // Relative base directories are to be ignored.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/')
        return fs::path(state) / "zarvena" / "logs";
    const std::string home = homeFolder();
    if (home.empty()) throw BatchError(kCannotCreate, "no home folder for the log", "$HOME");
    return fs::path(home) / ".local" / "state" / "zarvena" / "logs";
}

void BatchLog::open(const std::u16string& folder) {
    close();
    const fs::path dir = logFolder(folder);
    const UniqueFd dirFd = folder.empty() ? openDefaultFolder(dir) : openGivenFolder(dir);
    const std::string stamp = startTimeText();
    for (int n = 1; n <= kMaxNamesPerSecond; ++n) {
        const std::string name = n == 1 ? stamp + ".log" : stamp + " (" + std::to_string(n) + ").log";
        // O_EXCL: a run started in the same second keeps its own log.
        const int fd =
            ::openat(dirFd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            fd_ = fd;
            fullPath_ = Zarvena::text::utf8ToUtf16((dir / name).lexically_normal().string());
            return;
        }
        if (errno != EEXIST) cannotUse(dir, std::strerror(errno));
    }
    cannotUse(dir, "no free log name");
}

void BatchLog::writeLine(const std::u16string& text) {
    if (fd_ < 0) return;
    const std::string bytes = Zarvena::text::utf16ToUtf8(text) + "\r\n";
    if (const int error = Zarvena::writeAll(fd_, bytes)) throw BatchLogWriteError{error};
}

void BatchLog::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace zv::batch
