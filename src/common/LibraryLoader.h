#pragma once

namespace zv::common {

// The binding hook: finds and loads a product library about to be bound.
//   1. A name the installation lookup knows is loaded from its installed
//      path only (a library of the same name elsewhere is never used).
//   2. Any other name is loaded by the normal search first, then from the
//      installation folder.
// Returns the dlopen handle, or null when the library was not found.
void* OnPreLoadLibrary(const char* moduleName);

}  // namespace zv::common
