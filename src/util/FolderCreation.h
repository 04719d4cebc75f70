#pragma once

#include <ostream>
#include <string>

namespace zv::util {

// Makes sure a folder of the command line exists: the setting becomes its
// absolute path, and the folder is created with its missing parents (one
// that exists, or a file of that name, counts as there). On failure prints
// "\nCannot create directory: PATH\n" on `err` and answers false; a path
// that has no absolute form fails without a message.
bool ensureFolder(std::u16string& folder, std::ostream& err);

}  // namespace zv::util
