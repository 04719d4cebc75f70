#pragma once

#include <filesystem>
#include <string_view>

namespace zv::registry {

// Says on stderr that the hive file cannot be used, the first time this
// process meets that file; later calls for the same file say nothing, so a
// damaged hive does not flood the output of a program that reads many
// settings. Returns whether this call printed the message.
//
// reportCorruptHive: the file is damaged, for `reason`.
// reportUnusableHive: `what` says what stands there instead of a hive
// ("is a named pipe, not a regular file").
bool reportCorruptHive(const std::filesystem::path& hive, std::string_view reason);
bool reportUnusableHive(const std::filesystem::path& hive, std::string_view what);

}  // namespace zv::registry
