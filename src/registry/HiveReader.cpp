#include "registry/HiveReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "registry/Hive.h"
#include "registry/HivePath.h"
#include "registry/RegistryError.h"
#include "zvlib/FileIdentity.h"

namespace zv::registry {
namespace {

using Zarvena::FileIdentity;

// What a key read gave: its values, or the failure (a missing key).
struct KeptAnswer {
    std::vector<Value> values;
    std::exception_ptr failure;
};

struct KeptHive {
    std::filesystem::path path;
    FileIdentity identity;
    std::optional<Hive> hive;
    // The write-ahead log (the user's hive): a commit changes it, not the
    // hive file. A missing or empty log has the empty identity.
    FileIdentity logIdentity;
    // Answers while neither file changed, by key as asked.
    std::map<std::u16string, KeptAnswer, std::less<>> answers;
};

// An empty log holds nothing but what the hive file holds, whenever it was
// emptied (opening and closing connections truncate it, moving its times);
// emptying it after a checkpoint writes the hive file.
FileIdentity logIdentityOf(const std::filesystem::path& hive) {
    struct stat info {};
    if (::stat((hive.string() + "-wal").c_str(), &info) != 0 || info.st_size == 0) return {};
    return FileIdentity::of(info);
}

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
    const FileIdentity identity = FileIdentity::of(info);
    const FileIdentity logIdentity = logIdentityOf(path);
    if (!entry.hive || entry.path != path || !(entry.identity == identity)) {
        entry.hive.reset();
        entry.answers.clear();
        entry.hive.emplace(Hive::open(id, Access::Read));
        entry.path = std::move(path);
        entry.identity = identity;
    }
    if (!(entry.logIdentity == logIdentity)) {
        entry.answers.clear();
        entry.logIdentity = logIdentity;
    }
    // Both files looked at before the read: a commit meanwhile moves a
    // modification time, and the next read asks the hive again.
    const time_t now = std::time(nullptr);
    // Answers are kept only while both files are settled (FileIdentity).
    const bool keep = identity.settled(now) && logIdentity.settled(now);
    if (keep) {
        const auto found = entry.answers.find(key);
        if (found != entry.answers.end()) {
            if (found->second.failure) std::rethrow_exception(found->second.failure);
            return found->second.values;
        }
    }
    try {
        std::vector<Value> values = entry.hive->values(key);
        if (keep) entry.answers.emplace(std::u16string(key), KeptAnswer{values, nullptr});
        return values;
    } catch (const RegistryError& e) {
        // A missing key is an answer; a connection that failed otherwise is
        // not trusted with the next read.
        if (e.code() != error::kFileNotFound) {
            entry.hive.reset();
            entry.answers.clear();
        } else if (keep) {
            entry.answers.emplace(std::u16string(key), KeptAnswer{{}, std::current_exception()});
        }
        throw;
    } catch (...) {
        entry.hive.reset();
        entry.answers.clear();
        throw;
    }
}

}  // namespace zv::registry
