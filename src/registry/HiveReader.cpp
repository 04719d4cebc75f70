#include "registry/HiveReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "registry/Hive.h"
#include "registry/HivePath.h"
#include "registry/RegistryError.h"

namespace zv::registry {
namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct KeptHive {
    std::filesystem::path path;
    FileIdentity identity;
    std::optional<Hive> hive;
};

std::mutex keptMutex;
KeptHive kept[2];  // by HiveId

KeptHive& keptFor(HiveId id) { return kept[id == HiveId::CurrentUser ? 0 : 1]; }

}  // namespace

std::vector<Value> readKeyValues(HiveId id, std::u16string_view key) {
    std::filesystem::path path = hivePath(id);
    const std::lock_guard lock(keptMutex);
    KeptHive& entry = keptFor(id);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int err = errno;
        entry.hive.reset();
        // Hive::open reports a missing or unreachable file, and a loop of
        // links, its own way.
        if (err != ENOENT && err != ENOTDIR && err != EACCES && err != ELOOP)
            throw RegistryError(error::kCantOpen, path.string() + ": " + std::strerror(err));
        return Hive::open(id, Access::Read).values(key);
    }
    const FileIdentity identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    if (!entry.hive || entry.path != path || !(entry.identity == identity)) {
        entry.hive.reset();
        entry.hive.emplace(Hive::open(id, Access::Read));
        entry.path = std::move(path);
        entry.identity = identity;
    }
    try {
        return entry.hive->values(key);
    } catch (const RegistryError& e) {
        // A missing key is an answer; a connection that failed otherwise is
        // not trusted with the next read.
        if (e.code() != error::kFileNotFound) entry.hive.reset();
        throw;
    } catch (...) {
        entry.hive.reset();
        throw;
    }
}

}  // namespace zv::registry
