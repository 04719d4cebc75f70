/*
 * Maps a module name to an installer component and asks for that component's recorded path. For a
 * null or empty name, it cuts the core's path down to its folder.
 */
#include "common/InstallPath.h"

#include <optional>
#include <string_view>

#include "common/ComponentPath.h"
#include "common/InstallMessage.h"
#include "common/InstallerIds.h"

namespace zv::common {

std::string GetInstallPath(const char* moduleName) {
    const std::string_view name = moduleName != nullptr ? moduleName : "";
    std::u16string_view component;
    if (name.empty() || name == kCoreModule)
        component = kCoreComponent;
    else if (name == kUiModule)
        component = kUiComponent;
    else
        return {};

    const std::optional<std::string> path = queryComponentPath(kProductCode, component);
    if (!path) {
        showInstallMessage();
        return {};
    }
    // For example, "/opt/zv/libzvpdfcore.so" gives "/opt/zv/". The slash is kept so a file name
    // can be appended.
    if (!name.empty()) return *path;
    const auto slash = path->rfind('/');
    return slash == std::string::npos ? std::string() : path->substr(0, slash + 1);
}

}  // namespace zv::common
