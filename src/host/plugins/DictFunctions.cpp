// The "ASExtra" table: host dictionaries.

#include <cstring>

#include "host/plugins/HostDictionary.h"
#include "host/plugins/HostGuard.h"
#include "host/plugins/TableSet.h"

namespace zv::host {
namespace {

// The caller owns the new dictionary and releases it with destroy. If allocation throws, the
// result is null.
ZvDict* create() {
    return guarded<ZvDict*>(nullptr, [] { return std::make_unique<ZvDict_>().release(); });
}
// Deep copy through clone; a null source gives null.
ZvDict* copy(const ZvDict* dict) {
    if (dict == nullptr) return nullptr;
    return guarded<ZvDict*>(nullptr, [&] { return dict->clone().release(); });
}
// Takes ownership and deletes the dictionary. A null argument deletes nothing.
void destroy(ZvDict* dict) { std::unique_ptr<ZvDict_> owned(dict); }
std::int32_t count(const ZvDict* dict) { return dict ? static_cast<std::int32_t>(dict->values.size()) : 0; }
ZvBool known(const ZvDict* dict, const char* key) { return dict && key && dict->values.count(key) != 0; }
// Erasing the cached view frees any text pointer getText returned for this key.
void remove(ZvDict* dict, const char* key) {
    if (dict && key)
        guarded<int>(0, [&] {
            dict->textViews.erase(key);
            dict->values.erase(key);
            return 0;
        });
}

// The text returned is borrowed from the dictionary. It stays valid until the key is set again or
// removed, or the dictionary is destroyed. Only a wide-text value matches; an 8-bit string under
// the key gives 0.
ZvBool getText(const ZvDict* dict, const char* key, const ZvText** out) {
    if (!dict || !key || !out) return 0;
    return guarded<ZvBool>(0, [&]() -> ZvBool {
        auto it = dict->values.find(key);
        if (it == dict->values.end()) return 0;
        const auto* text = std::get_if<std::u16string>(&it->second);
        if (text == nullptr) return 0;
        // The view is made lazily and kept with the dictionary.
        auto& views = const_cast<ZvDict_*>(dict)->textViews;
        auto& view = views[key];
        if (!view) view = std::make_unique<ZvText_>(ZvText_{*text});
        *out = view.get();
        return 1;
    });
}
// Ownership of text passes to the host even when dict or key is null, so the plug-in must not free
// it after the call. A null text stores an empty text.
void putText(ZvDict* dict, const char* key, ZvText* text) {
    std::unique_ptr<ZvText_> owned(text);
    if (!dict || !key) return;
    guarded<int>(0, [&] {
        dict->putText(key, owned ? owned->text : std::u16string());
        return 0;
    });
}
// The pointer refers to the stored string's buffer. Setting or removing the key invalidates it.
ZvBool getString(const ZvDict* dict, const char* key, const char** out) {
    if (!dict || !key || !out) return 0;
    auto it = dict->values.find(key);
    if (it == dict->values.end()) return 0;
    const auto* s = std::get_if<std::string>(&it->second);
    if (s == nullptr) return 0;
    *out = s->c_str();
    return 1;
}
// A null text stores an empty 8-bit string.
void putString(ZvDict* dict, const char* key, const char* text) {
    if (dict && key)
        guarded<int>(0, [&] {
            dict->putString(key, text ? text : "");
            return 0;
        });
}
// A double under the key is also accepted, truncated as ZvDict_::getInt does.
ZvBool getInt(const ZvDict* dict, const char* key, std::int32_t* out) {
    if (!dict || !key || !out) return 0;
    const auto v = dict->getInt(key);
    if (!v) return 0;
    *out = *v;
    return 1;
}
void putInt(ZvDict* dict, const char* key, std::int32_t value) {
    if (dict && key)
        guarded<int>(0, [&] {
            dict->putInt(key, value);
            return 0;
        });
}
// An integer is widened, so a stored 7 reads as 7.0. Booleans and strings are not numbers here.
ZvBool getNumber(const ZvDict* dict, const char* key, double* out) {
    if (!dict || !key || !out) return 0;
    auto it = dict->values.find(key);
    if (it == dict->values.end()) return 0;
    if (const auto* d = std::get_if<double>(&it->second)) {
        *out = *d;
        return 1;
    }
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) {
        *out = *i;
        return 1;
    }
    return 0;
}
void putNumber(ZvDict* dict, const char* key, double value) {
    if (dict && key)
        guarded<int>(0, [&] {
            dict->putNumber(key, value);
            return 0;
        });
}
ZvBool getBool(const ZvDict* dict, const char* key, ZvBool* out) {
    if (!dict || !key || !out) return 0;
    const auto v = dict->getBool(key);
    if (!v) return 0;
    *out = *v ? 1 : 0;
    return 1;
}
void putBool(ZvDict* dict, const char* key, ZvBool value) {
    if (dict && key)
        guarded<int>(0, [&] {
            dict->putBool(key, value != 0);
            return 0;
        });
}
// The data pointer is borrowed from the dictionary and valid until the key is set or removed.
ZvBool getBinary(const ZvDict* dict, const char* key, const void** data, std::uint32_t* length) {
    if (!dict || !key || !data || !length) return 0;
    auto it = dict->values.find(key);
    if (it == dict->values.end()) return 0;
    const auto* b = std::get_if<Binary>(&it->second);
    if (b == nullptr) return 0;
    *data = b->data.get();
    *length = b->length;
    return 1;
}
// The dictionary takes ownership of hostMemory even if dict or key is null; in that case the
// memory is freed here. The memory must be freeable by std::free.
void putBinary(ZvDict* dict, const char* key, void* hostMemory, std::uint32_t length) {
    HostMemory owned(hostMemory);
    if (!dict || !key) return;
    guarded<int>(0, [&] {
        dict->set(key, ZvDict_::Value(Binary{std::move(owned), length}));
        return 0;
    });
}
// The child is borrowed and still owned by its parent, so the caller must not destroy it.
ZvBool getDict(const ZvDict* dict, const char* key, ZvDict** out) {
    if (!dict || !key || !out) return 0;
    auto it = dict->values.find(key);
    if (it == dict->values.end()) return 0;
    const auto* d = std::get_if<std::unique_ptr<ZvDict_>>(&it->second);
    if (d == nullptr) return 0;
    *out = d->get();
    return 1;
}
// The value is owned from here on, and freed when the call stores nothing.
void putDict(ZvDict* dict, const char* key, ZvDict* value) {
    std::unique_ptr<ZvDict_> owned(value);
    // A dictionary is never stored inside itself.
    if (!dict || !key || !owned || owned.get() == dict) {
        // Without the release, owned would delete the container when this function returns.
        if (owned.get() == dict) (void)owned.release();  // never free the container through itself
        return;
    }
    guarded<int>(0, [&] {
        dict->set(key, ZvDict_::Value(std::move(owned)));
        return 0;
    });
}

}  // namespace

// Every entry points to one of the wrappers above. Each wrapper checks for null arguments, and
// most turn an exception into the entry's failure value.
void fillDictTable(ZvDictTable& t) {
    t.create = create;
    t.copy = copy;
    t.destroy = destroy;
    t.count = count;
    t.known = known;
    t.remove = remove;
    t.getText = getText;
    t.putText = putText;
    t.getString = getString;
    t.putString = putString;
    t.getInt = getInt;
    t.putInt = putInt;
    t.getNumber = getNumber;
    t.putNumber = putNumber;
    t.getBool = getBool;
    t.putBool = putBool;
    t.getBinary = getBinary;
    t.putBinary = putBinary;
    t.getDict = getDict;
    t.putDict = putDict;
}

}  // namespace zv::host
