#pragma once

#include <string_view>
#include <vector>

#include "registry/RegistryTypes.h"
#include "zvlib/Export.h"

namespace zv::registry {

// Hive::open(hive, Access::Read).values(key), through a connection kept open
// for the process: opening a hive costs many times the read, and settings
// are read several times for every signature. Each read sees what other
// programs wrote: a hive file removed, replaced or rewritten (another
// inode, size or modification time) is opened afresh, and a hive path
// changed in the environment is followed. A key's answer is kept only
// while neither the hive file nor its write-ahead log changed and both were
// last written more than two seconds before (a write within the file
// system's clock tick could not be told apart); otherwise the read is its
// own transaction. Safe to call from any thread.
ZV_EXPORT std::vector<Value> readKeyValues(HiveId hive, std::u16string_view key);

}  // namespace zv::registry
