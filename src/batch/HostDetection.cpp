/*
 * Finds the installed PDF host folder as the parent of the core component's recorded path,
 * accepted only when the host library and the plug-in are regular files there.
 */
#include "batch/HostDetection.h"

#include <string>
#include <system_error>

#include "common/ComponentPath.h"
#include "common/InstallerIds.h"

namespace zv::batch {

std::optional<std::filesystem::path> installedHostFolder() {
    const std::optional<std::string> core = common::queryComponentPath(common::kProductCode, common::kCoreComponent);
    if (!core) return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(*core).parent_path();
    std::error_code error;
    // An error from is_regular_file counts as absent, so an unreadable folder gives nullopt.
    if (!std::filesystem::is_regular_file(folder / kHostLibrary, error)) return std::nullopt;
    if (!std::filesystem::is_regular_file(folder / kPluginFile, error)) return std::nullopt;
    return folder;
}

bool IsHostInstalled() { return installedHostFolder().has_value(); }

HostSearch hostSearch() {
    const std::optional<common::InstallFolder> folder = common::expectedInstallFolder();
    // No expected folder gives an empty HostSearch.
    if (!folder) return {};
    return {folder->path, folder->configured};
}

}  // namespace zv::batch
