/*
 * Loads a module by its installed path, else by the default search, else from the installation
 * folder.
 */
#include "common/LibraryLoader.h"

#include <dlfcn.h>

#include <string>

#include "common/InstallPath.h"

namespace zv::common {
namespace {

// RTLD_NOW makes missing dependencies fail here rather than at a later call.
void* load(const char* file) { return ::dlopen(file, RTLD_NOW | RTLD_LOCAL); }

}  // namespace

void* OnPreLoadLibrary(const char* moduleName) {
    if (moduleName == nullptr || moduleName[0] == '\0') return nullptr;
    const std::string installed = GetInstallPath(moduleName);
    if (!installed.empty()) return load(installed.c_str());

    if (void* handle = load(moduleName)) return handle;
    const std::string folder = GetInstallPath(nullptr);
    // Empty means not installed, and the lookup has already shown its message.
    if (folder.empty()) return nullptr;
    return load((folder + moduleName).c_str());
}

}  // namespace zv::common
