#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zv::batch {

// One entry of a document folder: a name ending in ".pdf" (any case).
struct DocumentEntry {
    std::filesystem::path name;  // bare file name, as the file system holds it
    bool isDirectory = false;
};

// The "*.pdf" entries of a folder: no recursion, in name order. A folder
// that cannot be listed has none.
std::vector<DocumentEntry> listDocuments(const std::filesystem::path& folder);

// The number of entries of listDocuments that are not directories; 0 for an
// empty folder text.
std::int32_t countDocuments(const std::u16string& folder);

// The folder with one trailing separator ("/"), unless it ends in one.
std::u16string completeFolder(const std::u16string& folder);

// A folder or file text as a file-system path (UTF-8).
std::filesystem::path toPath(const std::u16string& text);
// A file-system name as text for logs and observers.
std::u16string toText(const std::filesystem::path& path);

}  // namespace zv::batch
