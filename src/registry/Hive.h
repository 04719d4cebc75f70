#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "registry/RegistryTypes.h"
#include "registry/SqliteDatabase.h"
#include "zvlib/Export.h"

namespace zv::registry {

// One open hive: a settings file holding keys ('\'-separated paths, compared
// exactly) and their typed values. Every operation is one SQLite transaction,
// so a value written by another process is seen by the next call, and two
// processes writing at once lose nothing (they wait for each other up to
// ten seconds).
//
// Failures throw RegistryError with a Windows code: kFileNotFound for a
// missing hive file, key or value; kAccessDenied when the hive cannot be
// written; kBadDb when writing to a damaged hive; kCantOpen, at once, when a
// named pipe, a device or a loop of symbolic links stands where the hive
// should be. A damaged hive file (not a database, or not a settings hive)
// reads as empty; damaged or unusable, it is reported once per process on
// stderr and is never rewritten.
class ZV_EXPORT Hive {
public:
    // Opens the hive file named by hivePath(). For reading, a missing file is
    // kFileNotFound and is not created. For writing, the file and its folder
    // are created when missing (the current user's folder with mode 0700).
    static Hive open(HiveId hive, Access access);

    Hive(Hive&&) noexcept;
    Hive& operator=(Hive&&) noexcept;
    ~Hive();

    HiveId id() const noexcept { return id_; }
    Access access() const noexcept { return access_; }
    const std::filesystem::path& path() const noexcept { return path_; }

    // The named value (names match exactly); kFileNotFound when the key or
    // the value is missing.
    Value value(std::u16string_view key, std::u16string_view name) const;
    // The key's values in a stable order (the order of their creation; a
    // value set again keeps its place).
    std::vector<Value> values(std::u16string_view key) const;
    // Names of the key's direct subkeys, sorted by code point.
    std::vector<std::u16string> subkeys(std::u16string_view key) const;
    bool keyExists(std::u16string_view key) const;

    // Creates the key and every missing key above it.
    void createKey(std::u16string_view key);
    // Creates the key when missing and sets the value's type and bytes.
    void setValue(std::u16string_view key, std::u16string_view name, std::uint32_t type,
                  std::span<const std::uint8_t> data);
    void deleteValue(std::u16string_view key, std::u16string_view name);
    // Deletes the key with its values and every key below it. The root
    // cannot be deleted (kInvalidParameter).
    void deleteKey(std::u16string_view key);

private:
    Hive(HiveId id, Access access, std::filesystem::path path, SqliteDatabase db);

    template <typename Fn>
    auto read(Fn&& fn) const -> decltype(fn(false));
    template <typename Fn>
    void write(Fn&& fn);

    HiveId id_;
    Access access_;
    std::filesystem::path path_;
    SqliteDatabase db_;
    mutable std::int64_t readyAt_ = -1;  // see schemaState in Hive.cpp
};

}  // namespace zv::registry
