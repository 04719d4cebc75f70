#include "registry/CorruptHiveReport.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace zv::registry {

bool reportCorruptHive(const std::filesystem::path& hive, std::string_view reason) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        const std::lock_guard lock(mutex);
        if (!reported.insert(hive.string()).second) return false;
    }
    const std::string text(reason);
    std::fprintf(stderr, "zarvena: settings hive %s is damaged (%s); it is read as empty and left unchanged\n",
                 hive.c_str(), text.c_str());
    return true;
}

}  // namespace zv::registry
