/*
 * Implements the host API for tests. Each opaque handle, such as a dictionary, text, Cos object,
 * menu, data source or appearance list, is a cast of the matching fake type. Ownership is tracked
 * with counters: newDict, copyDict, textFromWide and allocate raise liveDicts, liveTexts or
 * liveMemory, and destroying, releasing, taking, or passing a text or dictionary into putText and
 * putDict lowers them, so a balanced run ends at zero. Cos objects and test-side dictionaries stay
 * in host-owned lists until the host is destroyed and are never counted. Most calls also append to
 * public record fields, which tests inspect afterwards.
 */
#include "FakeHost.h"

#include <cstdlib>
#include <cstring>

#include "zvlib/TextCodec.h"

namespace plugintest {
namespace {

// Declared ahead because cloneValue and cloneDict call each other for nested dictionaries.
std::unique_ptr<FakeDict> cloneDict(const FakeDict& d);

// Deep copies texts and nested dictionaries, so a copy shares no text or dictionary with its
// source. Scalars, strings and byte vectors are copied by value. Any value not matched above is
// taken as the byte vector alternative.
FakeValue cloneValue(const FakeValue& v) {
    if (const auto* t = std::get_if<std::unique_ptr<FakeText>>(&v)) return std::make_unique<FakeText>(**t);
    if (const auto* d = std::get_if<std::unique_ptr<FakeDict>>(&v)) return cloneDict(**d);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (const auto* r = std::get_if<double>(&v)) return *r;
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    return std::get<std::vector<std::uint8_t>>(v);
}

// Copies every key, recursing through nested dictionaries.
std::unique_ptr<FakeDict> cloneDict(const FakeDict& d) {
    auto out = std::make_unique<FakeDict>();
    for (const auto& [k, v] : d.values) out->values.emplace(k, cloneValue(v));
    return out;
}

// A null dictionary or key counts as a missing key, so every getter built on this returns empty
// for null input.
const FakeValue* find(const ZvDict* dict, const char* key) {
    if (dict == nullptr || key == nullptr) return nullptr;
    const FakeDict* d = FakeHost::of(dict);
    auto it = d->values.find(key);
    return it == d->values.end() ? nullptr : &it->second;
}

}  // namespace

// offered maps each table name to the highest version that importTable grants.
FakeHost::FakeHost() {
    offered = {{"AcroSupport", 0x80000},  {"Core", 0x50000},        {"Cos", 0x60000},       {"PDModel", 0x60000},
               {"PDFEditWrite", 0x60000}, {"PDFEditRead", 0x60000}, {"PDSysFont", 0x40000}, {"PagePDEContent", 0x60000},
               {"AcroView", 0x60000},     {"PDSWrite", 0x60000},    {"PDSRead", 0x60000},   {"Win", 0x50000},
               {"ASExtra", 0x60000},      {"PDMetadata", 0x60000},  {"PubSecHFT", 1},       {"DigSigHFT", 1},
               {"Forms", 0x10002},        {"SandboxHFT", 0x10000}};
}

FakeHost::~FakeHost() = default;

// Test-side dictionary owned by the host until it is destroyed. It is not counted in liveDicts.
FakeDict* FakeHost::dict() {
    ownedDicts_.push_back(std::make_unique<FakeDict>());
    return ownedDicts_.back().get();
}

// Every Cos object lives in objects_ until the host is destroyed. The object calls below never
// free one on its own.
FakeObj* FakeHost::object(std::int32_t type) {
    objects_.push_back(std::make_unique<FakeObj>());
    objects_.back()->type = type;
    return objects_.back().get();
}

// Builds a widget dictionary with a Rect array of four reals in the given order and a P page
// dictionary. A negative rotate leaves out the page's Rotate entry.
ZvObj* FakeHost::widget(double left, double bottom, double right, double top, int rotate) {
    FakeObj* w = object(ZV_COS_DICT);
    FakeObj* rect = object(ZV_COS_ARRAY);
    for (double v : {left, bottom, right, top}) {
        FakeObj* n = object(ZV_COS_REAL);
        n->real = v;
        rect->array.push_back(n);
    }
    w->dict["Rect"] = rect;
    FakeObj* page = object(ZV_COS_DICT);
    if (rotate >= 0) {
        FakeObj* r = object(ZV_COS_INTEGER);
        r->integer = rotate;
        page->dict["Rotate"] = r;
    }
    w->dict["P"] = page;
    return asObj(w);
}

// Test-side setter: replaces any existing value under the key and does not touch liveTexts.
void FakeHost::putText(FakeDict& d, const std::string& key, const std::u16string& text) {
    d.values[key] = std::make_unique<FakeText>(FakeText{text});
}

// Returns the nested dictionary so a test can fill it. The reference stays valid after the move,
// because the map holds the same heap object.
FakeDict& FakeHost::putDict(FakeDict& d, const std::string& key) {
    auto nested = std::make_unique<FakeDict>();
    FakeDict* raw = nested.get();
    d.values[key] = std::move(nested);
    return *raw;
}

// A missing key and a non-text value both give nullopt.
std::optional<std::u16string> FakeHost::text(const FakeDict& d, const std::string& key) const {
    auto it = d.values.find(key);
    if (it == d.values.end()) return std::nullopt;
    if (const auto* t = std::get_if<std::unique_ptr<FakeText>>(&it->second)) return (*t)->text;
    return std::nullopt;
}

// Takes back ownership of a text made by textFromWide, lowers liveTexts and returns its contents.
// Null returns an empty string without counting.
std::u16string FakeHost::takeText(ZvText* text) {
    if (text == nullptr) return {};
    std::unique_ptr<FakeText> owned(reinterpret_cast<FakeText*>(text));
    --liveTexts;
    return owned->text;
}

// --- binding

const void* FakeHost::importTable(const char* name, std::uint32_t version) {
    // Every request is recorded, including refused ones.
    importRequests.emplace_back(name, version);
    auto it = offered.find(name);
    // Refused when the name is unknown or the version asked for is above the one offered. For
    // example, asking for PDSysFont at 0x60000 returns null, because 0x40000 is offered.
    if (it == offered.end() || version > it->second) return nullptr;
    // One token per name with a stable address. It holds the offered version, not the one
    // requested, so repeated imports return the same pointer.
    auto& token = tables_[name];
    if (!token) token = std::make_unique<std::uint32_t>();
    *token = it->second;
    return token.get();
}

// Returns -1 when version reporting is off, for a null table, or for a name listed in unreported.
// Otherwise it reads the token, so the pointer must have come from importTable.
std::int32_t FakeHost::tableVersion(const void* table) {
    if (!reportsVersions || table == nullptr) return -1;
    for (const auto& [name, token] : tables_)
        if (token.get() == table && std::find(unreported.begin(), unreported.end(), name) != unreported.end())
            return -1;
    return static_cast<std::int32_t>(*static_cast<const std::uint32_t*>(table));
}

// An atom is the index into atoms. A text already present returns its old index, a new text is
// appended, and null gives the null atom.
ZvAtom FakeHost::atomFromText(const char* text) {
    if (text == nullptr) return ZV_NULL_ATOM;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i] == text) return static_cast<ZvAtom>(i);
    atoms.emplace_back(text);
    return static_cast<ZvAtom>(atoms.size() - 1);
}

// The callback is the procedure itself. The create and destroy counters let tests check that the
// two calls pair up.
ZvCallback FakeHost::createCallback(ZvProc proc) {
    ++callbacksCreated;
    return proc;
}
void FakeHost::destroyCallback(ZvCallback) { ++callbacksDestroyed; }

// --- application

void FakeHost::appVersion(std::int16_t& ma, std::int16_t& mi) {
    ma = major;
    mi = minor;
}
std::optional<std::string> FakeHost::configValue(const char* name) {
    // Only the Product key is answered.
    if (name != nullptr && std::strcmp(name, "Product") == 0) return product;
    return std::nullopt;
}
bool FakeHost::extendedVersion(ZvExtendedVersion& record) {
    ++extendedVersionCalls;
    // The record is filled only when the call is allowed and record.kind is 4. Every call is
    // counted either way.
    if (!extendedVersionOk || record.kind != 4) return false;
    record.number = extendedNumber;
    return true;
}
// Null unless the test sets hasDocument.
ZvDoc* FakeHost::activeDocument() { return hasDocument ? document() : nullptr; }
// A null document gives window 0.
ZvWindow FakeHost::modalParent(ZvDoc* doc) { return doc != nullptr ? parentWindow : 0; }

// --- menus

ZvMenu* FakeHost::menuBar() { return reinterpret_cast<ZvMenu*>(&bar_); }
// Only AboutExtensions is found, and only with a non-null bar while hasAboutMenu is set.
ZvMenu* FakeHost::acquireMenu(ZvMenu* bar, const char* name) {
    if (bar == nullptr || !hasAboutMenu || std::strcmp(name, "AboutExtensions") != 0) return nullptr;
    return reinterpret_cast<ZvMenu*>(&about_);
}
// Items stay owned by items_, so the returned pointer stays valid for the host's lifetime.
ZvMenuItem* FakeHost::newMenuItem(const char* title, const char* name) {
    items_.push_back(std::make_unique<FakeMenuItem>(FakeMenuItem{title, name, nullptr, 0}));
    return reinterpret_cast<ZvMenuItem*>(items_.back().get());
}
void FakeHost::setExecuteProc(ZvMenuItem* item, ZvCallback proc) { reinterpret_cast<FakeMenuItem*>(item)->proc = proc; }
// Items are kept in call order. The position is stored but not used to sort them.
void FakeHost::addMenuItem(ZvMenu* menu, ZvMenuItem* item, std::int32_t position) {
    auto* i = reinterpret_cast<FakeMenuItem*>(item);
    i->position = position;
    reinterpret_cast<FakeMenu*>(menu)->items.push_back(i);
}

// --- messages

void FakeHost::alert(const std::u16string& title, const std::u16string& text, std::int32_t) {
    // The alert type is dropped. Only title and text are recorded.
    alerts.emplace_back(title, text);
}
// Records every line and always reports success.
bool FakeHost::runScript(const std::string& line) {
    scripts.push_back(line);
    return true;
}

// --- handler

bool FakeHost::registerHandler(ZvHandlerRecord* record) {
    // Rejected when registration is switched off, the record is null, or its size field differs
    // from the expected record size.
    if (!acceptRegistration || record == nullptr || record->size != ZV_HANDLER_RECORD_SIZE) return false;
    registered.push_back(record);
    return true;
}
// Counts every call, even for a record that was never registered, and removes all entries equal to
// it.
bool FakeHost::unregisterHandler(ZvHandlerRecord* record) {
    ++unregistrations;
    std::erase(registered, record);
    return true;
}
// Hands out one chunk at a time, splitting it when capacity is smaller. For example, a 5-byte
// chunk read with capacity 3 gives 3 bytes, then 2 bytes and moves to the next chunk, then false
// once all chunks are used. An empty chunk gives length 0 with true and is skipped. largestRequest
// keeps the biggest capacity asked for.
bool FakeHost::nextChunk(ZvDataSource* source, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& length) {
    length = 0;
    auto* s = reinterpret_cast<FakeSource*>(source);
    if (s == nullptr) return false;
    s->largestRequest = std::max(s->largestRequest, capacity);
    if (s->next >= s->chunks.size()) return false;
    const auto& chunk = s->chunks[s->next];
    length = static_cast<std::uint32_t>(std::min<std::size_t>(chunk.size() - s->offset, capacity));
    if (length != 0) std::memcpy(buffer, chunk.data() + s->offset, length);
    s->offset += length;
    if (s->offset >= chunk.size()) {
        ++s->next;
        s->offset = 0;
    }
    return true;
}
// The list handle is the appearanceNames vector itself, so the count and names read the current
// vector.
ZvAppearanceList* FakeHost::openAppearances() { return reinterpret_cast<ZvAppearanceList*>(&appearanceNames); }
std::int32_t FakeHost::appearanceCount(ZvAppearanceList*) { return static_cast<std::int32_t>(appearanceNames.size()); }
// An out-of-range index gives null. Each name is a new text counted in liveTexts, which the caller
// must destroy.
ZvText* FakeHost::appearanceName(ZvAppearanceList*, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= appearanceNames.size()) return nullptr;
    return textFromWide(appearanceNames[static_cast<std::size_t>(index)]);
}

// --- dictionaries

ZvDict* FakeHost::newDict() {
    ++liveDicts;
    return asDict(std::make_unique<FakeDict>().release());
}
// Deep copy counted as a new live dictionary. A null source gives null without counting.
ZvDict* FakeHost::copyDict(const ZvDict* dict) {
    if (dict == nullptr) return nullptr;
    ++liveDicts;
    return asDict(cloneDict(*of(dict)).release());
}
void FakeHost::destroyDict(ZvDict* dict) {
    if (dict == nullptr) return;
    --liveDicts;
    // Deleted when owned goes out of scope. Nested dictionaries go with it.
    std::unique_ptr<FakeDict> owned(of(dict));
}
// Counts keys of every value type. A null dictionary counts as 0.
std::int32_t FakeHost::dictCount(const ZvDict* dict) {
    return dict != nullptr ? static_cast<std::int32_t>(of(dict)->values.size()) : 0;
}
bool FakeHost::dictKnown(const ZvDict* dict, const char* key) { return find(dict, key) != nullptr; }
// Borrowed pointer that stays owned by the dictionary. It is not counted and must not be
// destroyed.
const ZvText* FakeHost::getText(const ZvDict* dict, const char* key) {
    const FakeValue* v = find(dict, key);
    if (v == nullptr) return nullptr;
    const auto* t = std::get_if<std::unique_ptr<FakeText>>(v);
    return t != nullptr ? reinterpret_cast<const ZvText*>(t->get()) : nullptr;
}
// Takes ownership of the text even when the dictionary or key is null, in which case the text is
// simply deleted. A null text stores an empty text.
void FakeHost::putText(ZvDict* dict, const char* key, ZvText* text) {
    std::unique_ptr<FakeText> owned(reinterpret_cast<FakeText*>(text));
    if (owned) --liveTexts;
    if (dict == nullptr || key == nullptr) return;
    of(dict)->values[key] = owned ? std::move(owned) : std::make_unique<FakeText>();
}
std::optional<std::string> FakeHost::getString(const ZvDict* dict, const char* key) {
    const FakeValue* v = find(dict, key);
    if (const auto* s = v != nullptr ? std::get_if<std::string>(v) : nullptr) return *s;
    return std::nullopt;
}
void FakeHost::putString(ZvDict* dict, const char* key, const std::string& text) {
    if (dict != nullptr) of(dict)->values[key] = text;
}
// A double value is truncated, so 2.9 reads as 2.
std::optional<std::int32_t> FakeHost::getInt(const ZvDict* dict, const char* key) {
    const FakeValue* v = find(dict, key);
    if (v == nullptr) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(v)) return *i;
    if (const auto* r = std::get_if<double>(v)) return static_cast<std::int32_t>(*r);
    return std::nullopt;
}
void FakeHost::putInt(ZvDict* dict, const char* key, std::int32_t value) {
    if (dict != nullptr) of(dict)->values[key] = value;
}
// Accepts both integer and double values.
std::optional<double> FakeHost::getNumber(const ZvDict* dict, const char* key) {
    const FakeValue* v = find(dict, key);
    if (v == nullptr) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(v)) return *i;
    if (const auto* r = std::get_if<double>(v)) return *r;
    return std::nullopt;
}
std::optional<bool> FakeHost::getBool(const ZvDict* dict, const char* key) {
    const FakeValue* v = find(dict, key);
    if (const auto* b = v != nullptr ? std::get_if<bool>(v) : nullptr) return *b;
    return std::nullopt;
}
void FakeHost::putBool(ZvDict* dict, const char* key, bool value) {
    if (dict != nullptr) of(dict)->values[key] = value;
}
// The span points into the stored vector and stays valid only until the key is overwritten or the
// dictionary is destroyed.
std::optional<std::span<const std::uint8_t>> FakeHost::getBinary(const ZvDict* dict, const char* key) {
    const FakeValue* v = find(dict, key);
    if (const auto* b = v != nullptr ? std::get_if<std::vector<std::uint8_t>>(v) : nullptr)
        return std::span<const std::uint8_t>(*b);
    return std::nullopt;
}
// Copies the bytes, then releases hostMemory even when the dictionary is null, so the memory must
// come from allocate.
void FakeHost::putBinary(ZvDict* dict, const char* key, void* hostMemory, std::uint32_t length) {
    const auto* p = static_cast<const std::uint8_t*>(hostMemory);
    std::vector<std::uint8_t> bytes(p, p + length);
    release(hostMemory);
    if (dict != nullptr) of(dict)->values[key] = std::move(bytes);
}
// Borrowed nested dictionary. The caller must not destroy it.
ZvDict* FakeHost::getDict(const ZvDict* dict, const char* key) {
    const FakeValue* v = find(dict, key);
    if (const auto* d = v != nullptr ? std::get_if<std::unique_ptr<FakeDict>>(v) : nullptr) return asDict(d->get());
    return nullptr;
}
// Takes ownership of value and lowers liveDicts. With a null target dictionary, the value is
// deleted.
void FakeHost::putDict(ZvDict* dict, const char* key, ZvDict* value) {
    std::unique_ptr<FakeDict> owned(of(value));
    if (owned) --liveDicts;
    if (dict != nullptr) of(dict)->values[key] = std::move(owned);
}

// --- texts and memory

ZvText* FakeHost::textFromWide(const std::u16string& text) {
    ++liveTexts;
    return reinterpret_cast<ZvText*>(std::make_unique<FakeText>(FakeText{text}).release());
}
// Converts the text from CP1251 to UTF-16 and stores it like any other text, so it counts in
// liveTexts too.
ZvText* FakeHost::textFromCyrillic(const std::string& text) { return textFromWide(Zarvena::text::cp1251ToUtf16(text)); }
// Converts back to CP1251. A null text gives an empty string.
std::string FakeHost::textToCyrillic(const ZvText* text) {
    return text != nullptr ? Zarvena::text::utf16ToCp1251(reinterpret_cast<const FakeText*>(text)->text)
                           : std::string();
}
std::u16string FakeHost::textWide(const ZvText* text) {
    return text != nullptr ? reinterpret_cast<const FakeText*>(text)->text : std::u16string();
}
// Lowers liveTexts through takeText.
void FakeHost::destroyText(ZvText* text) {
    if (text != nullptr) takeText(text);
}
// A zero size still gets a non-null one-byte block. When failAllocations is set, null is returned
// and nothing is counted.
void* FakeHost::allocate(std::size_t size) {
    if (failAllocations) return nullptr;
    ++liveMemory;
    return std::malloc(size == 0 ? 1 : size);
}
// Null is ignored and not counted.
void FakeHost::release(void* memory) {
    if (memory == nullptr) return;
    --liveMemory;
    std::free(memory);
}

// --- objects

std::int32_t FakeHost::cosType(ZvObj* o) { return o != nullptr ? of(o)->type : ZV_COS_NULL; }
ZvObj* FakeHost::newName(ZvDoc*, const char* name) {
    FakeObj* o = object(ZV_COS_NAME);
    o->name = name;
    return asObj(o);
}
ZvObj* FakeHost::newInteger(ZvDoc*, std::int32_t value) {
    FakeObj* o = object(ZV_COS_INTEGER);
    o->integer = value;
    return asObj(o);
}
// The value is 16.16 fixed point, so 98304 becomes 1.5.
ZvObj* FakeHost::newFixed(ZvDoc*, ZvFixed value) {
    FakeObj* o = object(ZV_COS_REAL);
    o->real = value / 65536.0;
    return asObj(o);
}
ZvObj* FakeHost::newArray(ZvDoc*) { return asObj(object(ZV_COS_ARRAY)); }
ZvObj* FakeHost::newDictObject(ZvDoc*) { return asObj(object(ZV_COS_DICT)); }
// Copies the data and every entry of the given dictionary except Length. Copied entries point to
// the same objects as the source.
ZvObj* FakeHost::newStream(ZvDoc*, const void* data, std::size_t length, ZvObj* dict) {
    FakeObj* o = object(ZV_COS_STREAM);
    o->data.assign(static_cast<const char*>(data), length);
    if (dict != nullptr)
        for (const auto& [k, v] : of(dict)->dict)
            if (k != "Length") o->dict[k] = v;
    return asObj(o);
}
// A missing key gives a new null object rather than a null pointer, and each miss allocates one.
ZvObj* FakeHost::dictGet(ZvObj* d, const char* key) {
    if (d == nullptr) return nullptr;
    auto it = of(d)->dict.find(key);
    return asObj(it != of(d)->dict.end() ? it->second : object(ZV_COS_NULL));
}
bool FakeHost::dictHas(ZvObj* d, const char* key) { return d != nullptr && of(d)->dict.count(key) != 0; }
bool FakeHost::dictPut(ZvObj* d, const char* key, ZvObj* value) {
    if (d == nullptr || value == nullptr) return false;
    of(d)->dict[key] = of(value);
    return true;
}
bool FakeHost::dictRemove(ZvObj* d, const char* key) { return d != nullptr && of(d)->dict.erase(key) != 0; }
// Pads with null objects up to the index. For example, index 3 on an empty array leaves four
// slots.
bool FakeHost::arrayPut(ZvObj* a, std::int32_t index, ZvObj* value) {
    if (a == nullptr || of(a)->type != ZV_COS_ARRAY || index < 0 || value == nullptr) return false;
    auto& items = of(a)->array;
    while (items.size() <= static_cast<std::size_t>(index)) items.push_back(object(ZV_COS_NULL));
    items[static_cast<std::size_t>(index)] = of(value);
    return true;
}
// A real value is truncated toward zero.
std::int32_t FakeHost::integerValue(ZvObj* o) {
    if (o == nullptr) return 0;
    return of(o)->type == ZV_COS_REAL ? static_cast<std::int32_t>(of(o)->real) : of(o)->integer;
}
// A fake object holds both the dictionary and the data, so the stream serves as its own
// dictionary.
ZvObj* FakeHost::streamDict(ZvObj* stream) { return stream; }
// Copies at most capacity bytes from offset. An offset at or past the end gives 0.
std::size_t FakeHost::streamRead(ZvObj* stream, std::size_t offset, void* buffer, std::size_t capacity) {
    if (stream == nullptr) return 0;
    const std::string& data = of(stream)->data;
    if (offset >= data.size()) return 0;
    const std::size_t n = std::min(capacity, data.size() - offset);
    std::memcpy(buffer, data.data() + offset, n);
    return n;
}
// Copies only the dictionary and array members, and the child objects are shared with the source.
// A stream becomes a plain dictionary without its data.
ZvObj* FakeHost::copyObject(ZvObj* o) {
    if (o == nullptr) return nullptr;
    FakeObj* copy = object(of(o)->type == ZV_COS_STREAM ? ZV_COS_DICT : of(o)->type);
    copy->dict = of(o)->dict;
    copy->array = of(o)->array;
    return asObj(copy);
}
// Scales by 65536 to 16.16 fixed point, truncating toward zero.
ZvFixed FakeHost::fixedFromFloat(float value) { return static_cast<ZvFixed>(value * 65536.0f); }
float FakeHost::floatFromFixed(ZvFixed value) { return static_cast<float>(value / 65536.0); }
// Puts the corners in order whatever their stored order. For example, Rect 100,300,300,200 gives
// bottom 200 and top 300. A Rect with other than four items fails.
bool FakeHost::annotRect(ZvObj* annotation, ZvFixedRect& rect) {
    if (annotation == nullptr || !of(annotation)->dict.count("Rect")) return false;
    const auto& a = of(annotation)->dict["Rect"]->array;
    if (a.size() != 4) return false;
    rect.left = fixedFromFloat(static_cast<float>(std::min(a[0]->real, a[2]->real)));
    rect.right = fixedFromFloat(static_cast<float>(std::max(a[0]->real, a[2]->real)));
    rect.bottom = fixedFromFloat(static_cast<float>(std::min(a[1]->real, a[3]->real)));
    rect.top = fixedFromFloat(static_cast<float>(std::max(a[1]->real, a[3]->real)));
    return true;
}

// Every widget reports the same border, whatever object is passed.
bool FakeHost::widgetBorder(ZvObj*, ZvBorder& border) {
    border = ZvBorder{1, 0};
    return true;
}
bool FakeHost::widgetColors(ZvObj*, ZvColors& colors) {
    colors = ZvColors{};
    return true;
}
// Records the box, request size, font name and each entry of the linked list. A font atom out of
// range records an empty name, and stream entries are recorded as "<stream>". It returns a new
// form stream whose resources hold a ProcSet array.
ZvObj* FakeHost::layoutEntries(ZvDoc*, const ZvLayoutRequest& request, std::uint32_t requestSize,
                               const ZvLayoutEntry* first, const ZvFixedRect& box) {
    LayoutCall call;
    call.box = box;
    call.requestSize = requestSize;
    call.font = request.font < atoms.size() ? atoms[request.font] : std::string();
    for (const ZvLayoutEntry* e = first; e != nullptr; e = e->next) {
        call.texts.push_back(e->stream != nullptr ? "<stream>" : textToCyrillic(e->text));
        call.boxes.push_back(e->box);
        call.fontSizes.push_back(e->fontSize);
    }
    layouts.push_back(call);
    FakeObj* form = object(ZV_COS_STREAM);
    form->data = "% content\n";
    FakeObj* resources = object(ZV_COS_DICT);
    FakeObj* procSet = object(ZV_COS_ARRAY);
    for (const char* n : {"PDF", "Text", "ImageC"}) procSet->array.push_back(of(newName(nullptr, n)));
    resources->dict["ProcSet"] = procSet;
    form->dict["Resources"] = resources;
    return asObj(form);
}
// Records the request and returns a new empty stream.
ZvObj* FakeHost::wrapLayered(const ZvLayeredRequest& request) {
    layered.push_back(request);
    return asObj(object(ZV_COS_STREAM));
}

// Always hands out the same channel name and returns brokerDescriptor as it is.
int FakeHost::startBroker(const std::u16string&, std::u16string& channel) {
    channel = u"fake-channel";
    return brokerDescriptor;
}

}  // namespace plugintest
