#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace Zarvena {

// What stat tells of a file without reading it: which file it is, its size
// and times. Two equal identities held the same bytes as long as the file
// was settled when it was looked at: a write within the same tick of the
// file system's clock can leave the times as they were, so what is kept
// from a file must only be kept while its modification time is older than
// that.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity of(const struct stat& info) {
        return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               sameTime(modified, other.modified) && sameTime(changed, other.changed);
    }

    // Seconds a modification time must lie behind before an identity may
    // stand in for the file's contents.
    static constexpr time_t kSettleSeconds = 2;

    // Whether the modification time is at least kSettleSeconds before `now`.
    // A write always moves it; the change time moves with it and is
    // compared, not waited for.
    bool settled(time_t now) const { return modified.tv_sec <= now - kSettleSeconds; }

private:
    static bool sameTime(const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
};

}  // namespace Zarvena
