#pragma once

#include <cstdint>
#include <filesystem>

namespace zv::batch {

// Copies the regular file `source` to `target`; answers 0 or the Win32 code
// of the failure (80 when the target exists and overwrite is off). A target
// that is the source itself (the same folder, a link) is never written: the
// copy fails with ERROR_SHARING_VIOLATION, so a source is never truncated.
// A copy that fails half-way removes the file it created.
std::uint32_t copyDocument(const std::filesystem::path& source, const std::filesystem::path& target, bool overwrite);

// Removes `target` unless it is `source` itself; answers whether a file was
// removed.
bool removeUnlessSource(const std::filesystem::path& target, const std::filesystem::path& source);

}  // namespace zv::batch
