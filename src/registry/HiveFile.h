#pragma once

#include <filesystem>

namespace zv::registry {

// Refuses at once what must never be opened as a hive: a named pipe (opening
// it would wait for a writer forever), a device, a socket, a folder, or a
// loop of symbolic links. Such a file is reported once on stderr and raises
// RegistryError(kCantOpen) naming it. A missing file, or one that cannot be
// looked at, is left to the caller; a symbolic link to a regular file is
// fine.
void refuseIrregularHive(const std::filesystem::path& path);

}  // namespace zv::registry
