#pragma once

// File access of the store and key layer. Failures throw PkiError with the
// Windows code matching errno (ENOENT -> 2, EACCES -> 5, ...).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zv::pki::fileio {

enum class Links { Follow, Refuse };

// The whole file; a file larger than maxSize fails with ERROR_FILE_TOO_LARGE.
// Anything but a regular file (a named pipe, a device, a folder) is refused
// at once, never waited on; with Links::Refuse so is a symbolic link.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path, std::size_t maxSize, Links links = Links::Follow);

// Replaces (or creates) path with data in one step: the bytes go to a
// temporary file in the same folder, which is synced and renamed over path,
// so readers see either the old or the new content, never a part.
void writeFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> data, unsigned mode);

// Creates path with data; fails with ERROR_FILE_EXISTS when it exists.
void writeFileExclusive(const std::filesystem::path& path, std::span<const std::uint8_t> data, unsigned mode);

// Creates the folder and its missing parents (new folders get mode).
void createFolders(const std::filesystem::path& folder, unsigned mode);

// Removes the file; false when it did not exist.
bool removeFile(const std::filesystem::path& path);

// The Windows code for errno (2 for a missing file; 3 when a parent folder
// of path is missing too).
std::uint32_t codeForErrno(int err, const std::filesystem::path& path);

}  // namespace zv::pki::fileio
