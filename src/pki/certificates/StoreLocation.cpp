/*
 * Resolves the folders of the certificate stores from the environment, falling back to the
 * account's home folder, and maps system store names to one fixed spelling. An environment
 * variable that is unset or empty counts as absent throughout. The key and request folders sit
 * below the user root and are created with owner-only access on request. Creation errors come from
 * fileio as PkiError.
 */
#include "pki/certificates/StoreLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "pki/PkiError.h"
#include "pki/certificates/FileIo.h"
#include "zvlib/WinError.h"

namespace zv::pki {
namespace {

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    // An empty value counts as unset, so an empty HOME falls through to the account database.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::filesystem::path homeFolder() {
    if (auto home = env("HOME")) return *home;
    // No HOME (a service or a stripped environment): the account database.
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0')
        return pw->pw_dir;
    throw PkiError(Zarvena::win::ERROR_PATH_NOT_FOUND, "no home folder for the certificate store");
}

}  // namespace

std::filesystem::path StoreLocation::userRoot() {
    // A relative override is made absolute against the current folder at the time of the call, so
    // the result depends on where the process stands then.
    if (auto store = env("ZVPDF_STORE")) return std::filesystem::absolute(*store);
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    if (auto data = env("XDG_DATA_HOME"); data && std::filesystem::path(*data).is_absolute())
        return std::filesystem::path(*data) / "zarvena" / "store";
    return homeFolder() / ".local" / "share" / "zarvena" / "store";
}

std::filesystem::path StoreLocation::machineRoot() {
    if (auto store = env("ZVPDF_MACHINE_STORE")) return std::filesystem::absolute(*store);
    return "/etc/zarvena/store";
}

std::optional<std::string> StoreLocation::canonicalName(std::string_view name) {
    static constexpr std::array<std::string_view, 3> names{"My", "Root", "CA"};
    for (const std::string_view known : names) {
        // A length mismatch rules a name out before any characters are compared.
        if (known.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            // Only ASCII letters are folded; any other byte must match exactly. E.g. "root" and
            // "ROOT" both give "Root", while "Roots" gives nullopt.
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            same = lower(known[i]) == lower(name[i]);
        }
        if (same) return std::string(known);
    }
    return std::nullopt;
}

std::filesystem::path StoreLocation::keyFolder() { return userRoot() / "keys"; }

std::filesystem::path StoreLocation::createKeyFolder() {
    const std::filesystem::path folder = keyFolder();
    // Mode 0700 applies only to folders created here; a folder that already exists keeps its mode.
    fileio::createFolders(folder, 0700);
    return folder;
}

std::filesystem::path StoreLocation::requestFolder() { return userRoot() / "requests"; }

std::filesystem::path StoreLocation::createRequestFolder() {
    const std::filesystem::path folder = requestFolder();
    fileio::createFolders(folder, 0700);
    return folder;
}

}  // namespace zv::pki
