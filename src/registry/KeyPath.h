#pragma once

#include <string>
#include <string_view>
#include <vector>

// Key paths: components separated by '\', compared exactly (case-sensitive).
// The hive's root is the empty path.
namespace zv::registry {

// The canonical form of a key path: a trailing '\' is dropped, so that
// "Software\Zarvena\PDF\" and "Software\Zarvena\PDF" name the same key.
// Throws RegistryError(kBadPathname) for an empty component ("\A", "A\\B").
std::u16string normaliseKeyPath(std::u16string_view path);

// Every key from the first component down to the path itself
// ("A\B\C" gives "A", "A\B", "A\B\C"); empty for the root.
std::vector<std::u16string> keyPathChain(const std::u16string& canonicalPath);

}  // namespace zv::registry
