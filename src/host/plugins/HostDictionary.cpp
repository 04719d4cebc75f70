/*
 * Implements the host dictionary's deep copy, its typed reads and the writes that need more than a
 * one-line store. Every write goes through set, which drops the cached text view for the key
 * before replacing the value. A text pointer handed out earlier for that key is therefore freed
 * along with the old value. Binary values hold memory released by HostMemoryFree through
 * std::free. Memory allocated here and memory a plug-in passes in are freed the same way.
 */
#include "host/plugins/HostDictionary.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace zv::host {

// The memory must come from a malloc-compatible allocator, because it is released only through
// std::free.
void HostMemoryFree::operator()(void* p) const { std::free(p); }

}  // namespace zv::host

// Builds a deep copy. Binary bytes are copied into new memory, and nested dictionaries are cloned
// recursively. All other values are copied as they are. Text views are not copied; getText builds
// them again on demand.
std::unique_ptr<ZvDict_> ZvDict_::clone() const {
    auto copy = std::make_unique<ZvDict_>();
    for (const auto& [key, value] : values) {
        if (const auto* b = std::get_if<zv::host::Binary>(&value)) {
            copy->putBinary(key, b->data.get(), b->length);
        } else if (const auto* d = std::get_if<std::unique_ptr<ZvDict_>>(&value)) {
            copy->values.emplace(key, Value((*d)->clone()));
        } else {
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // std::visit instantiates the lambda for every alternative. Binary and
                    // unique_ptr cannot be copied, so without this guard Value(v) would not
                    // compile for them, even though those cases are handled above.
                    if constexpr (!std::is_same_v<T, zv::host::Binary> && !std::is_same_v<T, std::unique_ptr<ZvDict_>>)
                        copy->values.emplace(key, Value(v));
                },
                value);
        }
    }
    return copy;
}

// Erasing the view first keeps the rule that a cached text view always matches the current value
// under its key.
void ZvDict_::set(const std::string& key, Value value) {
    textViews.erase(key);
    values.insert_or_assign(key, std::move(value));
}

// For a zero length this asks for one byte, so a null result always means allocation failure. The
// stored length is still 0.
void ZvDict_::putBinary(const std::string& key, const void* data, std::size_t length) {
    // Host memory comes from malloc, so a copy can go back through the host's release.
    zv::host::HostMemory memory(std::malloc(length == 0 ? 1 : length));
    if (!memory) throw std::bad_alloc();
    if (length != 0) std::memcpy(memory.get(), data, length);
    set(key, Value(zv::host::Binary{std::move(memory), static_cast<std::uint32_t>(length)}));
}

// The returned reference stays valid only while this child stays under the key. Setting or
// removing the key destroys the child.
ZvDict_& ZvDict_::putDict(const std::string& key) {
    auto child = std::make_unique<ZvDict_>();
    ZvDict_& ref = *child;
    set(key, Value(std::move(child)));
    return ref;
}

// An integer is returned as it is. A double is truncated toward zero: 3.9 gives 3, -3.9 gives -3,
// 2147483647.5 gives 2147483647, and 2147483648.0 gives nullopt. A NaN fails both comparisons and
// also gives nullopt.
std::optional<std::int32_t> ZvDict_::getInt(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
    if (const auto* d = std::get_if<double>(&it->second)) {
        // Script numbers truncate toward zero; out of range is not an integer.
        if (!(*d > -2147483649.0 && *d < 2147483648.0)) return std::nullopt;
        return static_cast<std::int32_t>(*d);
    }
    return std::nullopt;
}

// Only a stored bool counts; an integer 1 is not read as true.
std::optional<bool> ZvDict_::getBool(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (const auto* b = std::get_if<bool>(&it->second)) return *b;
    return std::nullopt;
}

std::optional<std::u16string> ZvDict_::getText(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (const auto* t = std::get_if<std::u16string>(&it->second)) return *t;
    return std::nullopt;
}

std::optional<std::string> ZvDict_::getString(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (const auto* t = std::get_if<std::string>(&it->second)) return *t;
    return std::nullopt;
}

const ZvDict_* ZvDict_::getDict(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return nullptr;
    if (const auto* d = std::get_if<std::unique_ptr<ZvDict_>>(&it->second)) return d->get();
    return nullptr;
}

// Returns a copy of the bytes, so the caller keeps no pointer into the dictionary.
std::optional<std::vector<std::uint8_t>> ZvDict_::getBinary(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (const auto* b = std::get_if<zv::host::Binary>(&it->second)) {
        const auto* p = static_cast<const std::uint8_t*>(b->data.get());
        return std::vector<std::uint8_t>(p, p + b->length);
    }
    return std::nullopt;
}
