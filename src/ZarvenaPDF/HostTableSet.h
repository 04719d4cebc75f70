#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv::plugin {

// The host's function tables the plug-in imported: name, the version the
// host granted, and the table.
class HostTableSet {
public:
    struct Entry {
        std::string name;
        std::int32_t version = 0;
        const void* table = nullptr;
    };

    // Records a table, replacing an earlier one of the same name.
    void put(const std::string& name, std::int32_t version, const void* table);
    const void* find(const std::string& name) const;
    // The recorded version; -1 for a table not recorded.
    std::int32_t version(const std::string& name) const;
    bool has(const std::string& name) const { return find(name) != nullptr; }
    const std::vector<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

    template <typename T>
    const T* get(const std::string& name) const {
        return static_cast<const T*>(find(name));
    }

private:
    std::vector<Entry> entries_;
};

}  // namespace zv::plugin
