#include "registry/HiveFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "registry/CorruptHiveReport.h"
#include "registry/RegistryError.h"
#include "registry/RegistryTypes.h"
#include "zvlib/FileKind.h"

namespace zv::registry {

using Zarvena::fileKindText;

void refuseIrregularHive(const std::filesystem::path& path) {
    // SQLite opens the hive by its name and would block in open() on a
    // named pipe; stat() never blocks, so the check comes first.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ELOOP) return;
        reportUnusableHive(path, "is a loop of symbolic links");
        throw RegistryError(error::kCantOpen, path.string() + ": a loop of symbolic links, not a settings hive");
    }
    if (S_ISREG(info.st_mode)) return;
    const std::string kind = fileKindText(info.st_mode);
    reportUnusableHive(path, "is " + kind + ", not a settings file");
    throw RegistryError(error::kCantOpen, path.string() + ": " + kind + ", not a settings hive");
}

}  // namespace zv::registry
