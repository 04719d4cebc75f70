#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zv::viewer {

// The files opened last, most recent first, each once, at most kMax.
class RecentFiles {
public:
    static constexpr std::size_t kMax = 10;

    RecentFiles() = default;
    // Stored paths in their order; duplicates, empty paths and, when a test
    // is given, the paths it refuses (files gone since) are dropped.
    explicit RecentFiles(const std::vector<std::u16string>& stored,
                         const std::function<bool(const std::u16string&)>& keep = {});

    // Puts the path first (moving it when already listed), dropping the oldest beyond kMax.
    void add(const std::u16string& path);
    void remove(const std::u16string& path);
    void clear() { paths_.clear(); }

    const std::vector<std::u16string>& paths() const { return paths_; }
    bool empty() const { return paths_.empty(); }

private:
    std::vector<std::u16string> paths_;
};

// REG_MULTI_SZ bytes: each text UTF-16LE with its zero, then one more zero.
std::vector<std::uint8_t> multiTextData(const std::vector<std::u16string>& texts);
// The texts of REG_MULTI_SZ data, up to the first empty one; a missing final
// terminator is forgiven.
std::vector<std::u16string> multiTextsOf(std::span<const std::uint8_t> data);

// The list kept in the current user's hive, missing files dropped. Nothing
// stored, or a hive that cannot be read, gives an empty list.
RecentFiles loadRecentFiles();
// Best effort: a hive that cannot be written keeps what it had.
void saveRecentFiles(const RecentFiles& files);

}  // namespace zv::viewer
