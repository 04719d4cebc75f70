#include "registry/HivePath.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zv::registry {
namespace {

// Unset and empty mean the same, as for every XDG variable.
const char* envValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path homeFolder() {
    if (const char* home = envValue("HOME")) return home;
    // No HOME (daemons, some service managers): the password database knows.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return "/";
}

}  // namespace

std::filesystem::path hivePath(HiveId hive) {
    if (hive == HiveId::LocalMachine) {
        if (const char* path = envValue("ZVPDF_MACHINE_HIVE")) return path;
        return "/etc/zarvena/machine.db";
    }
    if (const char* path = envValue("ZVPDF_USER_HIVE")) return path;
    return userConfigFolder() / "user.db";
}

std::filesystem::path userConfigFolder() {
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
    if (const char* config = envValue("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / "zarvena";
    return homeFolder() / ".config" / "zarvena";
}

}  // namespace zv::registry
