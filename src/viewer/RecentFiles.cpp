/*
 * Keeps a most-recent-first list of opened file paths, capped at RecentFiles::kMax, and stores it
 * as one REG_MULTI_SZ value in the current user's hive. Loading reads the key's values, decodes
 * the multi-string bytes with multiTextsOf, and rebuilds the list through the filtering
 * constructor with fileExists as the test, so files that have gone drop out. Saving encodes
 * paths() with multiTextData and writes it with one setValue call. Both load and save swallow
 * std::exception, so registry trouble gives an empty list or leaves the stored value as it was.
 */
#include "viewer/RecentFiles.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string_view>

#include "registry/Hive.h"
#include "registry/HiveReader.h"
#include "registry/RegistryTypes.h"
#include "zvlib/TextCodec.h"

namespace zv::viewer {
namespace {

constexpr std::u16string_view kKey = u"Software\\Zarvena\\PDF\\Viewer";
constexpr std::u16string_view kValue = u"RecentFiles";
constexpr std::uint32_t kMultiString = 7;  // REG_MULTI_SZ

bool fileExists(const std::u16string& path) {
    std::error_code error;
    // The error_code overload keeps is_regular_file from throwing. Any error, a directory or a
    // missing file all count as absent, so such paths are dropped on load.
    return std::filesystem::is_regular_file(std::filesystem::path(Zarvena::text::utf16ToUtf8(path)), error);
}

}  // namespace

RecentFiles::RecentFiles(const std::vector<std::u16string>& stored,
                         const std::function<bool(const std::u16string&)>& keep) {
    for (const std::u16string& path : stored) {
        // The cap is checked before each path is filtered, so the first kMax accepted paths are
        // kept and any later stored entries are ignored.
        if (paths_.size() == kMax) break;
        // The duplicate search only covers paths already kept, so the first occurrence keeps its
        // position.
        if (path.empty() || std::find(paths_.begin(), paths_.end(), path) != paths_.end()) continue;
        // An empty std::function means no test. keep is only called for non-empty paths that are
        // not already listed.
        if (keep && !keep(path)) continue;
        paths_.push_back(path);
    }
}

void RecentFiles::add(const std::u16string& path) {
    if (path.empty()) return;
    // Removing first makes re-adding a listed path move it to the front instead of duplicating it;
    // e.g. [b, a, c] with add(a) becomes [a, b, c].
    remove(path);
    paths_.insert(paths_.begin(), path);
    // At most one entry can be over the cap here, and it is the oldest, at the back.
    if (paths_.size() > kMax) paths_.resize(kMax);
}

void RecentFiles::remove(const std::u16string& path) {
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
}

// Each unit is written low byte first; e.g. {"ab"} gives 61 00 62 00 00 00 00 00, and an empty
// vector gives only the final 00 00.
std::vector<std::uint8_t> multiTextData(const std::vector<std::u16string>& texts) {
    std::vector<std::uint8_t> data;
    auto put = [&data](char16_t unit) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    for (const std::u16string& text : texts) {
        for (char16_t unit : text) put(unit);
        put(0);
    }
    put(0);
    return data;
}

std::vector<std::u16string> multiTextsOf(std::span<const std::uint8_t> data) {
    std::vector<std::u16string> texts;
    std::u16string text;
    // Stopping at i + 1 < size ignores a trailing odd byte.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit != 0) {
            text.push_back(unit);
            continue;
        }
        // A zero that follows a terminator, or comes first, ends the list; texts after it are not
        // returned.
        if (text.empty()) return texts;
        texts.push_back(std::move(text));
        text.clear();
    }
    // Data cut off without its terminator still yields its last text.
    if (!text.empty()) texts.push_back(std::move(text));
    return texts;
}

RecentFiles loadRecentFiles() {
    try {
        // Only the first value with this name and the multi-string type is used; a value with that
        // name but another type is skipped.
        for (const registry::Value& value : registry::readKeyValues(registry::HiveId::CurrentUser, kKey))
            if (value.name == kValue && value.type == kMultiString)
                return RecentFiles(multiTextsOf(value.data), fileExists);
    } catch (const std::exception&) {
        // Missing or unreadable: no recent files.
    }
    return {};
}

void saveRecentFiles(const RecentFiles& files) {
    try {
        registry::Hive hive = registry::Hive::open(registry::HiveId::CurrentUser, registry::Access::Write);
        hive.setValue(kKey, kValue, kMultiString, multiTextData(files.paths()));
    } catch (const std::exception&) {
        // The list is a convenience: losing it is no reason to fail.
    }
}

}  // namespace zv::viewer
