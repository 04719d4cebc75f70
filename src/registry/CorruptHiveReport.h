#pragma once

#include <filesystem>
#include <string_view>

namespace zv::registry {

// Says on stderr that the hive file is damaged, the first time this process
// meets that file; later calls for the same file say nothing, so a damaged
// hive does not flood the output of a program that reads many settings.
// Returns whether this call printed the message.
bool reportCorruptHive(const std::filesystem::path& hive, std::string_view reason);

}  // namespace zv::registry
