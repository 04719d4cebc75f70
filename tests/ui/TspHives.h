/*
 * Test fixture base that writes and reads raw values under kKey in the current-user hive. It
 * builds little-endian UTF-16 and DWORD byte images by hand, so tests can store malformed data
 * that the loader must cope with. Each put opens the hive for writing on that call. The readers go
 * through stored(), which returns no values when the hive or key cannot be read.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "registry/Hive.h"
#include "registry/RegistryTypes.h"
#include "registry/TempHives.h"

// Private hives with the product key's values written and read raw, as other
// programs would leave them.
class TspHives : public TempHives {
public:  // the load cases' setup lambdas call these
    static constexpr std::u16string_view kKey = u"Software\\Zarvena\\PDF";

    // Low byte first: u"ab" becomes 61 00 62 00, followed by 00 00 when terminated.
    static std::vector<std::uint8_t> utf16(std::u16string_view text, bool terminated = true) {
        std::vector<std::uint8_t> bytes;
        for (const char16_t c : text) {
            bytes.push_back(static_cast<std::uint8_t>(c & 0xff));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        if (terminated) bytes.insert(bytes.end(), {0, 0});
        return bytes;
    }
    // Little-endian: 0x01020304 becomes the bytes 04 03 02 01.
    static std::vector<std::uint8_t> dword(std::uint32_t n) {
        return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
                static_cast<std::uint8_t>(n >> 24)};
    }

    void put(std::u16string_view name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
        using namespace zv::registry;
        Hive::open(HiveId::CurrentUser, Access::Write).setValue(kKey, name, type, data);
    }
    void putText(std::u16string_view name, std::u16string_view text) {
        put(name, zv::registry::type::kString, utf16(text));
    }
    void putCount(std::uint32_t n) { put(u"TSPCount", zv::registry::type::kDword, dword(n)); }

    // The key's values, or nothing when the hive or the key is missing.
    std::vector<zv::registry::Value> stored() const {
        using namespace zv::registry;
        // Any std::exception from opening or reading gives an empty list, so a missing hive reads
        // the same as a missing key.
        try {
            return Hive::open(HiveId::CurrentUser, Access::Read).values(kKey);
        } catch (const std::exception&) {
            return {};
        }
    }
    std::optional<zv::registry::Value> storedValue(std::u16string_view name) const {
        for (auto& value : stored())
            if (value.name == name) return value;
        return std::nullopt;
    }
    std::vector<std::u16string> storedNames() const {
        std::vector<std::u16string> names;
        for (const auto& value : stored()) names.push_back(value.name);
        // Sorted so comparisons do not depend on the order the hive returns values in.
        std::sort(names.begin(), names.end());
        return names;
    }
};
