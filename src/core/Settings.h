#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "registry/RegistryTypes.h"
#include "zvlib/CWStringProxy.h"

// The core's settings: the two routines every reader and writer of the
// product's values goes through, and the settings operations of the core.
// Nothing is cached; each call reads the hive anew. A registry failure is
// never shown to the user: a failed read is "not found", a failed write a
// false result.
namespace zv::core {

// The product's key in both hives.
inline constexpr std::u16string_view kProductKey = u"Software\\Zarvena\\PDF\\";
// Bytes reserved for a signature unless the user asks for more.
inline constexpr std::uint32_t kMinimumSignatureSize = 51200;

enum class SettingKind : int { Number = 0, Narrow = 1, Wide = 2 };

// What the read routine fills; only the part of the wanted kind is cleared
// and filled, the others are left as they are.
struct Setting {
    std::uint32_t number = 0;
    std::string narrow;  // Windows-1251
    std::u16string wide;
};

// Reads the value `name` (exact, case-sensitive) of `key` in `hive`. The key's
// values are enumerated in order; one whose name is 1024 characters or longer
// or whose data exceeds 3000 bytes ends the enumeration, values with empty
// data are skipped, and a value of the right name but the wrong type is
// passed over. Number takes a DWORD; Narrow and Wide take a string or an
// expandable string (not expanded), Narrow converted to Windows-1251.
// Returns whether a value was taken.
bool readSetting(registry::HiveId hive, std::u16string_view key, std::u16string_view name, Setting& setting,
                 SettingKind kind);

// Writes `name` under `key` of the current user's hive, creating the key: a
// DWORD for Number, a string (stored with its terminating zero) for Wide.
// Narrow is not a stored kind and gives false.
bool writeSetting(std::u16string_view key, std::u16string_view name, const Setting& setting, SettingKind kind);

// The stored language tag ("RU" or "EN"); sets the process's language index.
// A missing value is written as "RU". True for "RU" and "EN" only; any other
// stored text is handed back as it is and sets the default index (Russian),
// like a value that cannot be read.
bool getLanguage(Zarvena::CWStringProxy* tag);

// Flag: whether bShowAcrobatWnd is 1. Returns whether the value could be read.
bool getShowHostWindow(std::uint8_t* flag);

// Makes the product the host's default signature handler for the host
// product, major version and release track, once per installation.
bool registerDefaultHandler(const std::string& product, std::uint32_t major, std::uint32_t track);

// SignatureSize when it exceeds the minimum, else the minimum.
std::uint32_t signatureSize();

}  // namespace zv::core
