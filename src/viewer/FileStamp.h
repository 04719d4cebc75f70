#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zv::viewer {

// What a file looked like when the viewer read it: its size, its time of
// change and a digest of its last 64 KiB (where an appended revision shows
// even when the clock or the size was put back).
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::string tailDigest;

    // None when the file cannot be read.
    static std::optional<FileStamp> of(const std::filesystem::path& path);
    bool operator==(const FileStamp& other) const {
        return size == other.size && modified == other.modified && tailDigest == other.tailDigest;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

}  // namespace zv::viewer
