/*
 * Wraps the host's function tables behind plain C++ calls: core_ binds tables, atoms and
 * callbacks, and accessors such as support(), view(), dict() and cos() give the tables the other
 * methods reach through. Every method checks its table first and, without it, answers neutrally
 * (null, 0, -1, false, nullopt or nothing done), so callers need no table checks of their own.
 * Host character data is copied into std::string or std::u16string, and the buffer from
 * textToCyrillic goes back to the host at once. The extension_ handle goes with the calls that
 * create callbacks or menu items and that register the handler.
 */
#include "ZarvenaPDF/HostTablesApi.h"

#include <cstddef>

namespace zv::plugin {
namespace {

// A table handed out by an older host may end before a function it lacks.
template <typename Table, typename Member>
bool offers(const Table* table, Member Table::*member) {
    if (table == nullptr) return false;
    // end is the first byte past the member: a member at offset 40 that is 8 bytes long gives 48,
    // so the header must report a size of at least 48.
    const auto end = reinterpret_cast<const char*>(&(table->*member)) + sizeof(Member);
    // The size test comes first, so the member is never read when it lies beyond the table's
    // reported end; a member inside the table but null also counts as not offered.
    return end <= reinterpret_cast<const char*>(table) + table->header.size && table->*member != nullptr;
}

}  // namespace

// --- binding

const void* HostTablesApi::importTable(const char* name, std::uint32_t version) {
    return core_ != nullptr ? core_->importTable(name, version) : nullptr;
}
std::int32_t HostTablesApi::tableVersion(const void* table) {
    // -1 matches the answer HostTableSet::version gives for a table not recorded.
    return core_ != nullptr ? core_->tableVersion(table) : -1;
}
ZvAtom HostTablesApi::atomFromText(const char* text) {
    return core_ != nullptr ? core_->atomFromText(text) : ZV_NULL_ATOM;
}
ZvCallback HostTablesApi::createCallback(ZvProc proc) {
    // The callback is created for extension_; null when core_ is unset.
    return core_ != nullptr ? core_->createCallback(extension_, proc) : nullptr;
}
void HostTablesApi::destroyCallback(ZvCallback callback) {
    if (core_ != nullptr) core_->destroyCallback(callback);
}

// --- application

void HostTablesApi::appVersion(std::int16_t& major, std::int16_t& minor) {
    // Both are zeroed before the call, so without the support table they read 0.0.
    major = minor = 0;
    if (support() != nullptr) support()->appVersion(&major, &minor);
}
std::optional<std::string> HostTablesApi::configValue(const char* name) {
    // The host's string is copied at once; a null answer, or no support table, becomes nullopt.
    const char* value = support() != nullptr ? support()->configValue(name) : nullptr;
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}
bool HostTablesApi::extendedVersion(ZvExtendedVersion& record) {
    // True only for a nonzero host answer; without the support table the record is left untouched.
    return support() != nullptr && support()->extendedVersion(&record) != 0;
}
ZvDoc* HostTablesApi::activeDocument() { return view() != nullptr ? view()->activeDocument() : nullptr; }
ZvWindow HostTablesApi::modalParent(ZvDoc* document) { return win() != nullptr ? win()->modalParent(document) : 0; }
void HostTablesApi::processEvents() {
    // processEvents and setWaitCursor are checked with offers rather than a null test, because a
    // win table from an older host may end before them; the call is then skipped without notice.
    if (offers(win(), &ZvWinTable::processEvents)) win()->processEvents();
}
void HostTablesApi::setWaitCursor(bool shown) {
    // The flag reaches the host as 1 or 0.
    if (offers(win(), &ZvWinTable::setWaitCursor)) win()->setWaitCursor(shown ? 1 : 0);
}

// --- menus

ZvMenu* HostTablesApi::menuBar() { return view() != nullptr ? view()->menuBar() : nullptr; }
ZvMenu* HostTablesApi::acquireMenu(ZvMenu* bar, const char* name) {
    return view() != nullptr ? view()->acquireMenu(bar, name) : nullptr;
}
ZvMenuItem* HostTablesApi::newMenuItem(const char* title, const char* name) {
    // The item is tied to extension_; null without the view table.
    return view() != nullptr ? view()->newMenuItem(title, name, extension_) : nullptr;
}
void HostTablesApi::setExecuteProc(ZvMenuItem* item, ZvCallback proc) {
    if (view() != nullptr) view()->setExecuteProc(item, proc, nullptr);
}
void HostTablesApi::addMenuItem(ZvMenu* menu, ZvMenuItem* item, std::int32_t position) {
    if (view() != nullptr) view()->addMenuItem(menu, item, position);
}
void HostTablesApi::releaseMenu(ZvMenu* menu) {
    if (view() != nullptr) view()->releaseMenu(menu);
}

// --- messages

void HostTablesApi::alert(const std::u16string& title, const std::u16string& text, std::int32_t iconKind) {
    // title and text go to the host as pointers into the caller's strings, which live only for the
    // length of this call.
    if (view() != nullptr) view()->alert(title.c_str(), text.c_str(), iconKind);
}
bool HostTablesApi::runScript(const std::string& line) {
    // True only when the forms table exists and runScript answers nonzero; the first argument is
    // always null here.
    return forms() != nullptr && forms()->runScript(nullptr, line.c_str()) != 0;
}

// --- security handler

bool HostTablesApi::registerHandler(ZvHandlerRecord* record) {
    // Registration carries extension_, while unregistration below names the handler by its record
    // alone.
    return pubsec() != nullptr && pubsec()->registerHandler(extension_, record) != 0;
}
bool HostTablesApi::unregisterHandler(ZvHandlerRecord* record) {
    return pubsec() != nullptr && pubsec()->unregisterHandler(record) != 0;
}
bool HostTablesApi::nextChunk(ZvDataSource* source, std::uint8_t* buffer, std::uint32_t capacity,
                              std::uint32_t& length) {
    // length is zeroed first, so a caller reading it after a false return sees 0 even when the
    // host was never called.
    length = 0;
    return pubsec() != nullptr && pubsec()->nextChunk(source, buffer, capacity, &length) != 0;
}
ZvAppearanceList* HostTablesApi::openAppearances() {
    return pubsec() != nullptr ? pubsec()->openAppearances() : nullptr;
}
std::int32_t HostTablesApi::appearanceCount(ZvAppearanceList* list) {
    // 0 without the pubsec table, so a loop over appearanceName runs no times.
    return pubsec() != nullptr ? pubsec()->appearanceCount(list) : 0;
}
ZvText* HostTablesApi::appearanceName(ZvAppearanceList* list, std::int32_t index) {
    return pubsec() != nullptr ? pubsec()->appearanceName(list, index) : nullptr;
}
void HostTablesApi::closeAppearances(ZvAppearanceList* list) {
    if (pubsec() != nullptr) pubsec()->closeAppearances(list);
}

// --- dictionaries

ZvDict* HostTablesApi::newDict() { return dict() != nullptr ? dict()->create() : nullptr; }
ZvDict* HostTablesApi::copyDict(const ZvDict* d) { return dict() != nullptr ? dict()->copy(d) : nullptr; }
void HostTablesApi::destroyDict(ZvDict* d) {
    if (dict() != nullptr) dict()->destroy(d);
}
std::int32_t HostTablesApi::dictCount(const ZvDict* d) { return dict() != nullptr ? dict()->count(d) : 0; }
bool HostTablesApi::dictKnown(const ZvDict* d, const char* key) {
    return dict() != nullptr && dict()->known(d, key) != 0;
}
const ZvText* HostTablesApi::getText(const ZvDict* d, const char* key) {
    const ZvText* text = nullptr;
    // A found key whose text is null also gives null, so absent and null come back as one answer.
    if (dict() == nullptr || !dict()->getText(d, key, &text)) return nullptr;
    return text;
}
void HostTablesApi::putText(ZvDict* d, const char* key, ZvText* text) {
    if (dict() != nullptr) dict()->putText(d, key, text);
}
std::optional<std::string> HostTablesApi::getString(const ZvDict* d, const char* key) {
    const char* text = nullptr;
    // A reported success with a null string is treated as absent, so no std::string is ever built
    // from null.
    if (dict() == nullptr || !dict()->getString(d, key, &text) || text == nullptr) return std::nullopt;
    return std::string(text);
}
void HostTablesApi::putString(ZvDict* d, const char* key, const std::string& text) {
    if (dict() != nullptr) dict()->putString(d, key, text.c_str());
}
std::optional<std::int32_t> HostTablesApi::getInt(const ZvDict* d, const char* key) {
    std::int32_t value = 0;
    // The value counts only after the host reports success; otherwise nullopt, not 0.
    if (dict() == nullptr || !dict()->getInt(d, key, &value)) return std::nullopt;
    return value;
}
void HostTablesApi::putInt(ZvDict* d, const char* key, std::int32_t value) {
    if (dict() != nullptr) dict()->putInt(d, key, value);
}
std::optional<double> HostTablesApi::getNumber(const ZvDict* d, const char* key) {
    double value = 0;
    if (dict() == nullptr || !dict()->getNumber(d, key, &value)) return std::nullopt;
    return value;
}
std::optional<bool> HostTablesApi::getBool(const ZvDict* d, const char* key) {
    ZvBool value = 0;
    if (dict() == nullptr || !dict()->getBool(d, key, &value)) return std::nullopt;
    // Any nonzero host value reads as true.
    return value != 0;
}
void HostTablesApi::putBool(ZvDict* d, const char* key, bool value) {
    if (dict() != nullptr) dict()->putBool(d, key, value ? 1 : 0);
}
std::optional<std::span<const std::uint8_t>> HostTablesApi::getBinary(const ZvDict* d, const char* key) {
    const void* data = nullptr;
    std::uint32_t length = 0;
    if (dict() == nullptr || !dict()->getBinary(d, key, &data, &length)) return std::nullopt;
    // A present value with null data gives an empty span rather than nullopt, whatever length says
    // (5 with null data still gives an empty span), so an empty binary stays distinct from a
    // missing key.
    if (data == nullptr) return std::span<const std::uint8_t>();
    // The span points into the host's data; nothing is copied.
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), length);
}
void HostTablesApi::putBinary(ZvDict* d, const char* key, void* hostMemory, std::uint32_t length) {
    // The caller gives up hostMemory either way: the host's putBinary receives it, or, without the
    // dictionary table, it is released here through core_.
    if (dict() != nullptr)
        dict()->putBinary(d, key, hostMemory, length);
    else
        release(hostMemory);
}
ZvDict* HostTablesApi::getDict(const ZvDict* d, const char* key) {
    ZvDict* out = nullptr;
    if (dict() == nullptr || !dict()->getDict(d, key, &out)) return nullptr;
    return out;
}
void HostTablesApi::putDict(ZvDict* d, const char* key, ZvDict* value) {
    if (dict() != nullptr) dict()->putDict(d, key, value);
}

// --- texts and host memory

ZvText* HostTablesApi::textFromWide(const std::u16string& text) {
    return support() != nullptr ? support()->textFromWide(text.c_str()) : nullptr;
}
ZvText* HostTablesApi::textFromCyrillic(const std::string& text) {
    return support() != nullptr ? support()->textFromCyrillic(text.c_str()) : nullptr;
}
std::string HostTablesApi::textToCyrillic(const ZvText* text) {
    if (support() == nullptr || text == nullptr) return {};
    // The host's NUL-terminated buffer is copied into out and only then handed back with release,
    // so out never reads freed memory; a null answer gives "".
    char* bytes = support()->textToCyrillic(text);
    if (bytes == nullptr) return {};
    std::string out(bytes);
    release(bytes);
    return out;
}
std::u16string HostTablesApi::textWide(const ZvText* text) {
    // Unlike textToCyrillic, the wide buffer is copied but not released here.
    const char16_t* wide = support() != nullptr && text != nullptr ? support()->textWide(text) : nullptr;
    return wide != nullptr ? std::u16string(wide) : std::u16string();
}
void HostTablesApi::destroyText(ZvText* text) {
    if (support() != nullptr) support()->textDestroy(text);
}
void* HostTablesApi::allocate(std::size_t size) { return core_ != nullptr ? core_->allocate(size) : nullptr; }
void HostTablesApi::release(void* memory) {
    if (core_ != nullptr) core_->release(memory);
}

// --- documents and objects

std::int32_t HostTablesApi::cosType(ZvObj* object) { return cos() != nullptr ? cos()->type(object) : ZV_COS_NULL; }
ZvObj* HostTablesApi::newName(ZvDoc* document, const char* name) {
    return cos() != nullptr ? cos()->newName(document, name) : nullptr;
}
ZvObj* HostTablesApi::newInteger(ZvDoc* document, std::int32_t value) {
    return cos() != nullptr ? cos()->newInteger(document, value) : nullptr;
}
ZvObj* HostTablesApi::newFixed(ZvDoc* document, ZvFixed value) {
    return cos() != nullptr ? cos()->newFixed(document, value) : nullptr;
}
ZvObj* HostTablesApi::newArray(ZvDoc* document) { return cos() != nullptr ? cos()->newArray(document) : nullptr; }
ZvObj* HostTablesApi::newDictObject(ZvDoc* document) { return cos() != nullptr ? cos()->newDict(document) : nullptr; }
ZvObj* HostTablesApi::newStream(ZvDoc* document, const void* data, std::size_t length, ZvObj* d) {
    return cos() != nullptr ? cos()->newStream(document, data, length, d) : nullptr;
}
ZvObj* HostTablesApi::dictGet(ZvObj* d, const char* key) { return cos() != nullptr ? cos()->dictGet(d, key) : nullptr; }
bool HostTablesApi::dictHas(ZvObj* d, const char* key) { return cos() != nullptr && cos()->dictKnown(d, key) != 0; }
bool HostTablesApi::dictPut(ZvObj* d, const char* key, ZvObj* value) {
    return cos() != nullptr && cos()->dictPut(d, key, value) != 0;
}
bool HostTablesApi::dictRemove(ZvObj* d, const char* key) { return cos() != nullptr && cos()->dictRemove(d, key) != 0; }
bool HostTablesApi::arrayPut(ZvObj* array, std::int32_t index, ZvObj* value) {
    return cos() != nullptr && cos()->arrayPut(array, index, value) != 0;
}
// integerValue and streamRead answer 0 without the cos table, the same as a real zero or an empty
// read.
std::int32_t HostTablesApi::integerValue(ZvObj* object) { return cos() != nullptr ? cos()->integerValue(object) : 0; }
ZvObj* HostTablesApi::streamDict(ZvObj* stream) { return cos() != nullptr ? cos()->streamDict(stream) : nullptr; }
std::size_t HostTablesApi::streamRead(ZvObj* stream, std::size_t offset, void* buffer, std::size_t capacity) {
    return cos() != nullptr ? cos()->streamRead(stream, offset, buffer, capacity) : 0;
}
ZvObj* HostTablesApi::copyObject(ZvObj* object) { return cos() != nullptr ? cos()->copyObject(object) : nullptr; }
// Without the cos table both conversions give 0, so a missing table cannot be told from a zero
// value.
ZvFixed HostTablesApi::fixedFromFloat(float value) { return cos() != nullptr ? cos()->fixedFromFloat(value) : 0; }
float HostTablesApi::floatFromFixed(ZvFixed value) { return cos() != nullptr ? cos()->floatFromFixed(value) : 0.0f; }
bool HostTablesApi::annotRect(ZvObj* annotation, ZvFixedRect& rect) {
    // Without the model table the result is false and rect is left untouched.
    return model() != nullptr && model()->annotRect(annotation, &rect) != 0;
}

// --- forms and appearances

bool HostTablesApi::widgetBorder(ZvObj* widget, ZvBorder& border) {
    return forms() != nullptr && forms()->widgetBorder(widget, &border) != 0;
}
bool HostTablesApi::widgetColors(ZvObj* widget, ZvColors& colors) {
    return forms() != nullptr && forms()->widgetColors(widget, &colors) != 0;
}
ZvObj* HostTablesApi::layoutEntries(ZvDoc* document, const ZvLayoutRequest& request, std::uint32_t requestSize,
                                    const ZvLayoutEntry* first, const ZvFixedRect& box) {
    // The request goes by address together with requestSize; null without the digsig table.
    return digsig() != nullptr ? digsig()->layoutEntries(document, &request, requestSize, first, &box) : nullptr;
}
ZvObj* HostTablesApi::wrapLayered(const ZvLayeredRequest& request) {
    return digsig() != nullptr ? digsig()->wrapLayered(&request) : nullptr;
}

// --- sandbox

bool HostTablesApi::canStartBroker() { return sandbox() != nullptr && sandbox()->canStartBroker() != 0; }
int HostTablesApi::startBroker(const std::u16string& fileName, std::u16string& channel) {
    // -1 without the sandbox table; channel is then left as it was.
    if (sandbox() == nullptr) return -1;
    // The buffer starts zeroed, so if the host writes nothing, channel becomes empty.
    char16_t buffer[ZV_CHANNEL_CAPACITY] = {};
    const int process = sandbox()->startBroker(fileName.c_str(), buffer);
    // The last slot is forced to NUL before the copy, so a channel the host filled to capacity is
    // cut to ZV_CHANNEL_CAPACITY - 1 characters instead of being read past the buffer.
    buffer[ZV_CHANNEL_CAPACITY - 1] = u'\0';
    channel = buffer;
    // The host's process value is returned as is, whatever the channel holds.
    return process;
}

}  // namespace zv::plugin
