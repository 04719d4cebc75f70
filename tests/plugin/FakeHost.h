/*
 * Stands in for the host in plug-in tests. Each opaque handle type the interface uses is a pointer
 * to one of the Fake structs, renamed by the static cast helpers, so a dictionary, object or data
 * source a test builds can be handed to the plug-in and read back directly. Public fields come in
 * two groups: knobs a test sets before calling into the plug-in, and records and counters that the
 * overridden calls fill and the test checks afterwards. Dictionaries nest through FakeValue,
 * objects link by plain pointers, and the private vectors keep what the host owns at fixed
 * addresses until the host is destroyed.
 */
#pragma once

// A double of the plug-in's host interface: tables by name and version,
// dictionaries, texts, a small object model, menus, alerts, script lines,
// the signed-data enumerator and the sandbox, all in memory, with counters
// the tests read (live texts and host memory, events processed, ...).

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ZarvenaPDF/IHostApi.h"

namespace plugintest {

// Held through unique_ptr inside FakeValue, so a text stored in a dictionary is owned by that
// dictionary and goes away with it.
struct FakeText {
    std::u16string text;
};

// Declared ahead so FakeValue can hold a nested dictionary by unique_ptr, which lets dictionaries
// contain dictionaries.
struct FakeDict;
using FakeValue = std::variant<std::unique_ptr<FakeText>, std::string, std::int32_t, double, bool,
                               std::vector<std::uint8_t>, std::unique_ptr<FakeDict>>;
// Keyed by std::map, so each key holds one value, and a later put under the same key replaces the
// earlier one, as putNumber and putInteger do by assignment.
struct FakeDict {
    std::map<std::string, FakeValue> values;
};

// One shape for every object kind: type picks which of the other fields counts, and a new object
// starts as the null kind. dict and array keep plain pointers, so they link objects without owning
// them.
struct FakeObj {
    std::int32_t type = ZV_COS_NULL;
    std::int32_t integer = 0;
    double real = 0;
    std::string name;
    std::map<std::string, FakeObj*> dict;  // dictionaries and stream dictionaries
    std::vector<FakeObj*> array;
    std::string data;  // stream data
};

struct FakeSource {
    std::vector<std::vector<std::uint8_t>> chunks;
    std::size_t next = 0;    // the chunk being read
    std::size_t offset = 0;  // how much of it was read, as the host keeps its place
    std::uint32_t largestRequest = 0;
};

// Keeps what the menu calls set on one item; the Init tests read title, name, position and proc
// from it.
struct FakeMenuItem {
    std::string title;  // Windows-1251
    std::string name;
    ZvCallback proc = nullptr;
    std::int32_t position = 0;
};

// Holds item pointers rather than copies, so a test reading aboutMenu() sees each item as the
// plug-in left it.
struct FakeMenu {
    std::string name;
    std::vector<FakeMenuItem*> items;
};

// Captures one layoutEntries call for the layouts record: the chain of entries the plug-in passed,
// plus the call's own box and requestSize.
struct LayoutCall {
    std::vector<std::string> texts;  // Windows-1251, in chain order; "<stream>" for stream entries
    std::vector<ZvFixedRect> boxes;
    std::vector<ZvFixed> fontSizes;
    ZvFixedRect box{};
    std::string font;
    std::uint32_t requestSize = 0;
};

class FakeHost final : public zv::plugin::IHostApi {
public:
    FakeHost();
    ~FakeHost() override;

    // --- knobs
    std::map<std::string, std::uint32_t> offered;  // table name -> offered version
    // Cleared to play a host that tells no table versions at all; unreported does the same for
    // named tables only. The host_without_versions case expects the setup import to fail then.
    bool reportsVersions = true;
    std::vector<std::string> unreported;  // tables whose version reads -1
    // Kept in step with extendedNumber: PluginLifecycle::trackOf maps 3000100000 to 30, so the
    // default 2000100000 gives 20, matching major; the Init test that sets major 21 sets
    // 2100100000 along with it.
    std::int16_t major = 20, minor = 0;
    // nullopt plays a host that names no product; the sandbox cases show the name is compared with
    // its case kept.
    std::optional<std::string> product = std::string("Exchange-Pro");
    std::uint32_t extendedNumber = 2000100000;
    bool extendedVersionOk = true;
    bool hasDocument = true;
    ZvWindow parentWindow = 42;
    // When false, aboutMenu() answers null, standing for a host without that menu.
    bool hasAboutMenu = true;
    // Cleared to make registration refused; the tests then expect the handler torn down with no
    // callbacks left alive.
    bool acceptRegistration = true;
    bool canStart = true;
    int brokerDescriptor = -1;
    // Names the appearance calls report: the count is their number and an index picks one, so
    // {Stamp, Plain} gives 2 and index 1 gives Plain.
    std::vector<std::u16string> appearanceNames;
    bool failAllocations = false;

    // --- what happened
    std::vector<std::pair<std::string, std::uint32_t>> importRequests;
    std::vector<std::pair<std::u16string, std::u16string>> alerts;  // title, text
    // Every line passed to runScript, in order; lastScript gives the newest, or an empty string
    // when there is none.
    std::vector<std::string> scripts;
    // Records handed to registerHandler; the tests expect unregistering to leave it empty.
    std::vector<ZvHandlerRecord*> registered;
    int unregistrations = 0;
    // Compared with callbacksDestroyed at the end of a test: equal counts mean every callback made
    // was also destroyed.
    int callbacksCreated = 0;
    int callbacksDestroyed = 0;
    // Indexed by atom value, so host.atoms[atom] gives the text an atom was made from.
    std::vector<std::string> atoms;
    const FakeMenu* aboutMenu() const { return hasAboutMenu ? &about_ : nullptr; }
    int eventRounds = 0;
    // Each setWaitCursor argument in call order.
    std::vector<bool> cursor;
    std::vector<LayoutCall> layouts;
    std::vector<ZvLayeredRequest> layered;
    // Stays 0 when the plug-in never asks for the extended version, as for a major below 15.
    int extendedVersionCalls = 0;
    // Texts, host memory and dictionaries still outstanding; tests expect 0 at their end to show
    // each one was given back.
    long liveTexts = 0;
    long liveMemory = 0;
    long liveDicts = 0;

    // --- helpers for tests
    FakeDict* dict();  // a dictionary the host owns for the test's life
    // These casts only rename pointers: a handle built from a Fake struct must be read back with
    // the matching of(). of(const ZvDict*) also drops const so a test can change a dictionary the
    // plug-in sees as read-only.
    static ZvDict* asDict(FakeDict* d) { return reinterpret_cast<ZvDict*>(d); }
    static FakeDict* of(const ZvDict* d) { return reinterpret_cast<FakeDict*>(const_cast<ZvDict*>(d)); }
    static ZvDataSource* asSource(FakeSource* s) { return reinterpret_cast<ZvDataSource*>(s); }
    static FakeObj* of(ZvObj* o) { return reinterpret_cast<FakeObj*>(o); }
    static ZvObj* asObj(FakeObj* o) { return reinterpret_cast<ZvObj*>(o); }
    // Always the same non-null pointer value, so the plug-in has a document handle to pass around
    // and a test can compare it.
    static ZvDoc* document() { return reinterpret_cast<ZvDoc*>(0x1D0C); }
    FakeObj* object(std::int32_t type);
    // A widget with /Rect [l b r t] on a page turned by rotate (none when -1).
    ZvObj* widget(double left, double bottom, double right, double top, int rotate = -1);

    void putText(FakeDict& d, const std::string& key, const std::u16string& text);
    void putNumber(FakeDict& d, const std::string& key, double value) { d.values[key] = value; }
    void putInteger(FakeDict& d, const std::string& key, std::int32_t value) { d.values[key] = value; }
    FakeDict& putDict(FakeDict& d, const std::string& key);
    std::optional<std::u16string> text(const FakeDict& d, const std::string& key) const;
    std::u16string takeText(ZvText* text);  // a text handed to the "host"
    std::string lastScript() const { return scripts.empty() ? std::string() : scripts.back(); }

    // --- IHostApi
    const void* importTable(const char* name, std::uint32_t version) override;
    std::int32_t tableVersion(const void* table) override;
    ZvAtom atomFromText(const char* text) override;
    ZvCallback createCallback(ZvProc proc) override;
    void destroyCallback(ZvCallback callback) override;
    void appVersion(std::int16_t& major, std::int16_t& minor) override;
    std::optional<std::string> configValue(const char* name) override;
    bool extendedVersion(ZvExtendedVersion& record) override;
    ZvDoc* activeDocument() override;
    ZvWindow modalParent(ZvDoc* document) override;
    void processEvents() override { ++eventRounds; }
    void setWaitCursor(bool shown) override { cursor.push_back(shown); }
    ZvMenu* menuBar() override;
    ZvMenu* acquireMenu(ZvMenu* bar, const char* name) override;
    ZvMenuItem* newMenuItem(const char* title, const char* name) override;
    void setExecuteProc(ZvMenuItem* item, ZvCallback proc) override;
    void addMenuItem(ZvMenu* menu, ZvMenuItem* item, std::int32_t position) override;
    // Both menus are members kept for the host's life, so there is nothing to release.
    void releaseMenu(ZvMenu*) override {}
    void alert(const std::u16string& title, const std::u16string& text, std::int32_t iconKind) override;
    bool runScript(const std::string& line) override;
    bool registerHandler(ZvHandlerRecord* record) override;
    bool unregisterHandler(ZvHandlerRecord* record) override;
    bool nextChunk(ZvDataSource* source, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& length) override;
    ZvAppearanceList* openAppearances() override;
    std::int32_t appearanceCount(ZvAppearanceList* list) override;
    ZvText* appearanceName(ZvAppearanceList* list, std::int32_t index) override;
    void closeAppearances(ZvAppearanceList*) override {}
    ZvDict* newDict() override;
    ZvDict* copyDict(const ZvDict* dict) override;
    void destroyDict(ZvDict* dict) override;
    std::int32_t dictCount(const ZvDict* dict) override;
    bool dictKnown(const ZvDict* dict, const char* key) override;
    const ZvText* getText(const ZvDict* dict, const char* key) override;
    void putText(ZvDict* dict, const char* key, ZvText* text) override;
    std::optional<std::string> getString(const ZvDict* dict, const char* key) override;
    void putString(ZvDict* dict, const char* key, const std::string& text) override;
    std::optional<std::int32_t> getInt(const ZvDict* dict, const char* key) override;
    void putInt(ZvDict* dict, const char* key, std::int32_t value) override;
    std::optional<double> getNumber(const ZvDict* dict, const char* key) override;
    std::optional<bool> getBool(const ZvDict* dict, const char* key) override;
    void putBool(ZvDict* dict, const char* key, bool value) override;
    std::optional<std::span<const std::uint8_t>> getBinary(const ZvDict* dict, const char* key) override;
    void putBinary(ZvDict* dict, const char* key, void* hostMemory, std::uint32_t length) override;
    ZvDict* getDict(const ZvDict* dict, const char* key) override;
    void putDict(ZvDict* dict, const char* key, ZvDict* value) override;
    ZvText* textFromWide(const std::u16string& text) override;
    ZvText* textFromCyrillic(const std::string& text) override;
    std::string textToCyrillic(const ZvText* text) override;
    std::u16string textWide(const ZvText* text) override;
    void destroyText(ZvText* text) override;
    void* allocate(std::size_t size) override;
    void release(void* memory) override;
    std::int32_t cosType(ZvObj* object) override;
    ZvObj* newName(ZvDoc* document, const char* name) override;
    ZvObj* newInteger(ZvDoc* document, std::int32_t value) override;
    ZvObj* newFixed(ZvDoc* document, ZvFixed value) override;
    ZvObj* newArray(ZvDoc* document) override;
    ZvObj* newDictObject(ZvDoc* document) override;
    ZvObj* newStream(ZvDoc* document, const void* data, std::size_t length, ZvObj* dict) override;
    ZvObj* dictGet(ZvObj* dict, const char* key) override;
    bool dictHas(ZvObj* dict, const char* key) override;
    bool dictPut(ZvObj* dict, const char* key, ZvObj* value) override;
    bool dictRemove(ZvObj* dict, const char* key) override;
    bool arrayPut(ZvObj* array, std::int32_t index, ZvObj* value) override;
    std::int32_t integerValue(ZvObj* object) override;
    ZvObj* streamDict(ZvObj* stream) override;
    std::size_t streamRead(ZvObj* stream, std::size_t offset, void* buffer, std::size_t capacity) override;
    ZvObj* copyObject(ZvObj* object) override;
    ZvFixed fixedFromFloat(float value) override;
    float floatFromFixed(ZvFixed value) override;
    bool annotRect(ZvObj* annotation, ZvFixedRect& rect) override;
    bool widgetBorder(ZvObj* widget, ZvBorder& border) override;
    bool widgetColors(ZvObj* widget, ZvColors& colors) override;
    ZvObj* layoutEntries(ZvDoc* document, const ZvLayoutRequest& request, std::uint32_t requestSize,
                         const ZvLayoutEntry* first, const ZvFixedRect& box) override;
    ZvObj* wrapLayered(const ZvLayeredRequest& request) override;
    bool canStartBroker() override { return canStart; }
    int startBroker(const std::u16string& fileName, std::u16string& channel) override;

private:
    // Owners behind the plain pointers handed out to tests and to the plug-in.
    std::vector<std::unique_ptr<FakeDict>> ownedDicts_;
    std::vector<std::unique_ptr<FakeObj>> objects_;
    std::vector<std::unique_ptr<FakeMenuItem>> items_;
    std::map<std::string, std::unique_ptr<std::uint32_t>> tables_;  // stable addresses handed out as tables
    FakeMenu bar_{"bar", {}};
    FakeMenu about_{"AboutExtensions", {}};
};

}  // namespace plugintest
