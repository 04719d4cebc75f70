#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Vocabulary of the settings store. Type numbers and error codes keep their
// Windows values, because the readers and the texts built on them use those.
namespace zv::registry {

// The two hives: the current user's and the machine's.
enum class HiveId { CurrentUser, LocalMachine };

// What a hive was opened for. A hive opened for reading refuses writes with
// error::kAccessDenied, as a key opened for reading does.
enum class Access { Read, Write };

namespace type {
inline constexpr std::uint32_t kString = 1;        // REG_SZ
inline constexpr std::uint32_t kExpandString = 2;  // REG_EXPAND_SZ
inline constexpr std::uint32_t kBinary = 3;        // REG_BINARY
inline constexpr std::uint32_t kDword = 4;         // REG_DWORD
}  // namespace type

namespace error {
inline constexpr std::uint32_t kFileNotFound = 2;  // key or value (or hive) missing
inline constexpr std::uint32_t kPathNotFound = 3;  // a folder on the hive's path is missing
inline constexpr std::uint32_t kAccessDenied = 5;  // the hive cannot be written (or read)
inline constexpr std::uint32_t kOutOfMemory = 14;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kDiskFull = 112;
inline constexpr std::uint32_t kBadPathname = 161;  // malformed key path
inline constexpr std::uint32_t kBusy = 170;         // another writer held the hive too long
inline constexpr std::uint32_t kBadDb = 1009;       // damaged hive file, never written to
inline constexpr std::uint32_t kCantOpen = 1011;
inline constexpr std::uint32_t kCantRead = 1012;
inline constexpr std::uint32_t kCantWrite = 1013;
}  // namespace error

// One value of a key. Texts are UTF-16LE bytes with their terminating zero;
// a DWORD is 4 little-endian bytes. The store keeps whatever bytes it is given.
struct Value {
    std::u16string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;

    friend bool operator==(const Value&, const Value&) = default;
};

}  // namespace zv::registry
