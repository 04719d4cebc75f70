/*
 * Prints a stderr notice, at most once per hive path in the process, that a settings hive cannot
 * be used. The paths already reported are kept in a mutex-guarded static set; the damaged-file
 * variant wraps its reason into the same message.
 */
#include "registry/CorruptHiveReport.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace zv::registry {

bool reportUnusableHive(const std::filesystem::path& hive, std::string_view what) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        const std::lock_guard lock(mutex);
        // The lock covers only the check-and-insert, so printing happens unlocked.
        if (!reported.insert(hive.string()).second) return false;
    }
    const std::string text(what);
    std::fprintf(stderr, "zarvena: settings hive %s %s; it is read as empty and left unchanged\n", hive.c_str(),
                 text.c_str());
    return true;
}

bool reportCorruptHive(const std::filesystem::path& hive, std::string_view reason) {
    return reportUnusableHive(hive, "is damaged (" + std::string(reason) + ")");
}

}  // namespace zv::registry
