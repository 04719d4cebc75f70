/*
 * Takes a snapshot of a certificate store folder that can be compared with a later one, to tell
 * whether its *.cer files may have changed. The folder's own identity is recorded first, then each
 * .cer file's identity. The entries are sorted by name, so the result does not depend on the order
 * the directory is listed in.
 */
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

// The folder's own entry is made with an empty name.
StoreFolderState::Entry entryOf(std::string name, const struct stat& info) {
    return {std::move(name), Zarvena::FileIdentity::of(info)};
}

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool StoreFolderState::operator==(const StoreFolderState& other) const {
    return folder == other.folder && exists == other.exists && self == other.self && entries == other.entries;
}

bool StoreFolderState::settled(time_t now) const {
    // A missing folder has no times to wait on, so it counts as settled at once.
    if (!exists) return true;
    const auto isSettled = [now](const Entry& e) { return e.identity.settled(now); };
    return isSettled(self) && std::all_of(entries.begin(), entries.end(), isSettled);
}

std::optional<StoreFolderState> storeFolderState(const std::filesystem::path& folder) {
    StoreFolderState state;
    state.folder = folder;
    std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
    if (!dir) {
        // A missing path or a non-directory is a valid state with exists false, equal to the next
        // such state; any other error leaves the folder unjudged.
        if (errno == ENOENT || errno == ENOTDIR) return state;
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(::dirfd(dir.get()), &info) != 0) return std::nullopt;
    state.exists = true;
    state.self = entryOf({}, info);
    // readdir reports errors only through errno, so errno is cleared before the loop and after
    // each entry; nonzero at the end means the listing stopped early.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // The match is exact and case-sensitive: "a.cer" and ".cer" pass, "a.CER" does not.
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
