#pragma once

#include <string>

namespace zv::common {

// The installation path lookup that every product library is bound through.
//   "libzvpdfcore.so", "libzvpdfui.so": the full path of that file as installed;
//   null or empty: the installation folder (the core's path up to and
//     including its last '/');
//   any other name (compared exactly): empty, without asking the installer.
// When the product is not installed the user is told (InstallMessage.h) and
// the answer is empty, each time the lookup runs.
std::string GetInstallPath(const char* moduleName);

}  // namespace zv::common
