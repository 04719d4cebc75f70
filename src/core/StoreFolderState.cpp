#include "core/StoreFolderState.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

namespace zv::core {
namespace {

// A write within the same tick of the file system's clock leaves the times
// as they were: a state is trusted only when its times are older than this.
constexpr time_t kSettleSeconds = 2;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool recent(const timespec& t, time_t now) { return t.tv_sec > now - kSettleSeconds; }

StoreFolderState::Entry entryOf(std::string name, const struct stat& info) {
    StoreFolderState::Entry entry;
    entry.name = std::move(name);
    entry.device = info.st_dev;
    entry.inode = info.st_ino;
    entry.size = info.st_size;
    entry.modified = info.st_mtim;
    entry.changed = info.st_ctim;
    return entry;
}

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool StoreFolderState::Entry::operator==(const Entry& other) const {
    return name == other.name && device == other.device && inode == other.inode && size == other.size &&
           sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

bool StoreFolderState::operator==(const StoreFolderState& other) const {
    return folder == other.folder && exists == other.exists && self == other.self && entries == other.entries;
}

bool StoreFolderState::settled(time_t now) const {
    if (!exists) return true;
    // A write always moves the modification time; the change time moves
    // with it and is compared, not waited for.
    const auto isRecent = [now](const Entry& e) { return recent(e.modified, now); };
    return !isRecent(self) && std::none_of(entries.begin(), entries.end(), isRecent);
}

std::optional<StoreFolderState> storeFolderState(const std::filesystem::path& folder) {
    StoreFolderState state;
    state.folder = folder;
    std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR) return state;
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(::dirfd(dir.get()), &info) != 0) return std::nullopt;
    state.exists = true;
    state.self = entryOf({}, info);
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.size() < 4 || name.substr(name.size() - 4) != ".cer") continue;
        // Followed as the store's reader follows it.
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, 0) != 0) return std::nullopt;
        state.entries.push_back(entryOf(std::string(name), info));
        errno = 0;
    }
    if (errno != 0) return std::nullopt;
    std::sort(state.entries.begin(), state.entries.end(),
              [](const StoreFolderState::Entry& a, const StoreFolderState::Entry& b) { return a.name < b.name; });
    return state;
}

}  // namespace zv::core
