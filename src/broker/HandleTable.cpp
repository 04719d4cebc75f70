/*
 * Hands out 32-bit keys for core pointers and turns a key back into its pointer only when the key
 * and its kind both match. Each entry also keeps an insertion counter, so takeAll can return the
 * entries in the order they were added.
 */
#include "broker/HandleTable.h"

#include <algorithm>

#include "ipc/HandleKey.h"

namespace zv::broker {

std::uint32_t HandleTable::add(HandleKind kind, void* pointer) {
    if (pointer == nullptr) return 0;
    while (next_ == 0 || next_ == ipc::kInvalidHandleKey || entries_.contains(next_)) ++next_;
    const std::uint32_t key = next_++;
    entries_.emplace(key, Slot{Entry{kind, pointer}, order_++});
    return key;
}

std::optional<void*> HandleTable::find(HandleKind kind, std::uint32_t key) const {
    // An engaged null, unlike nullopt, tells the caller the key was a valid null handle.
    if (key == 0) return nullptr;
    const auto it = entries_.find(key);
    if (it == entries_.end() || it->second.entry.kind != kind) return std::nullopt;
    return it->second.entry.pointer;
}

std::optional<void*> HandleTable::take(HandleKind kind, std::uint32_t key) {
    const std::optional<void*> pointer = find(kind, key);
    // Key 0 is found as null but was never stored, so there is nothing to erase for it.
    if (pointer && key != 0) entries_.erase(key);
    return pointer;
}

std::vector<HandleTable::Entry> HandleTable::takeAll() {
    std::vector<Slot> slots;
    slots.reserve(entries_.size());
    for (const auto& [key, slot] : entries_) slots.push_back(slot);
    entries_.clear();
    // Map iteration order is arbitrary, so sorting by the counter restores the order in which add
    // was called.
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.order < b.order; });
    std::vector<Entry> all;
    all.reserve(slots.size());
    for (const Slot& slot : slots) all.push_back(slot.entry);
    return all;
}

}  // namespace zv::broker
