/*
 * Keeps imported tables in a small vector searched by name; put keeps names unique, so the first
 * match found is the only one.
 */
#include "ZarvenaPDF/HostTableSet.h"

#include <algorithm>

namespace zv::plugin {

void HostTableSet::put(const std::string& name, std::int32_t version, const void* table) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
    if (it != entries_.end()) {
        it->version = version;
        it->table = table;
    } else {
        entries_.push_back(Entry{name, version, table});
    }
}

const void* HostTableSet::find(const std::string& name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return e.table;
    return nullptr;
}

// A name stored with a null table still reports its version, while has() is false for it.
std::int32_t HostTableSet::version(const std::string& name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return e.version;
    return -1;
}

}  // namespace zv::plugin
