#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "contracts/HostTables.h"
#include "host/plugins/HostText.h"
#include "zvlib/Export.h"

namespace zv::host {

// Host memory handed to a dictionary: released through the host's allocator.
// Exported: a program that fills a FieldRequest destroys its dictionary.
struct ZV_EXPORT HostMemoryFree {
    void operator()(void* p) const;
};
using HostMemory = std::unique_ptr<void, HostMemoryFree>;

struct Binary {
    HostMemory data;
    std::uint32_t length = 0;
};

}  // namespace zv::host

// A host dictionary: typed values under ASCII keys, kept in key order.
struct ZvDict_ {
    using Value = std::variant<std::u16string,             // text
                               std::string,                // 8-bit string
                               std::int32_t,               // integer
                               double,                     // number
                               bool,                       // boolean
                               zv::host::Binary,           // binary (host memory)
                               std::unique_ptr<ZvDict_>>;  // nested dictionary
    std::map<std::string, Value> values;
    // Texts handed out by getText live here, so the pointer stays valid while
    // the value is unchanged.
    std::map<std::string, std::unique_ptr<ZvText_>> textViews;

    std::unique_ptr<ZvDict_> clone() const;

    // Convenience for the host's own code.
    void putText(const std::string& key, std::u16string text) { set(key, Value(std::move(text))); }
    void putString(const std::string& key, std::string text) { set(key, Value(std::move(text))); }
    void putInt(const std::string& key, std::int32_t v) { set(key, Value(v)); }
    void putNumber(const std::string& key, double v) { set(key, Value(v)); }
    void putBool(const std::string& key, bool v) { set(key, Value(v)); }
    void putBinary(const std::string& key, const void* data, std::size_t length);
    ZvDict_& putDict(const std::string& key);
    void set(const std::string& key, Value value);

    std::optional<std::int32_t> getInt(const std::string& key) const;
    std::optional<bool> getBool(const std::string& key) const;
    std::optional<std::u16string> getText(const std::string& key) const;
    std::optional<std::string> getString(const std::string& key) const;
    const ZvDict_* getDict(const std::string& key) const;
    std::optional<std::vector<std::uint8_t>> getBinary(const std::string& key) const;
};
