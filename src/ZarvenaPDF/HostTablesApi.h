/*
 * Implements the host interface over named function tables kept in a HostTableSet, plus an
 * extension handle and "Core" table supplied later through bind. The object keeps only a reference
 * to the set, and each private accessor asks the set for its table by name on every call. A table
 * imported into the set after construction is therefore seen here without rebinding. The expected
 * order is to construct with the set, call bind with the setup data, and only then make calls that
 * rely on the extension or the Core table.
 */
#pragma once

#include "ZarvenaPDF/HostTableSet.h"
#include "ZarvenaPDF/IHostApi.h"

namespace zv::plugin {

// IHostApi over the function tables of the real host: the "Core" table from
// the setup data, the others as imported into the table set. A call into a
// table that was not granted answers the operation's failure value.
class HostTablesApi final : public IHostApi {
public:
    // Only a reference is kept, so the set must outlive this object, and anything imported into it
    // later is visible through the accessors below.
    explicit HostTablesApi(const HostTableSet& tables) : tables_(tables) {}

    // The setup data's extension and "Core" table.
    void bind(ZvExtension extension, const ZvCoreTable* core) {
        // A later call overwrites both values; nothing here checks that core is non-null.
        extension_ = extension;
        core_ = core;
    }

    // The binding group: granted tables, their versions, atoms and callbacks tied to the bound
    // extension.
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
    void processEvents() override;
    void setWaitCursor(bool shown) override;

    ZvMenu* menuBar() override;
    ZvMenu* acquireMenu(ZvMenu* bar, const char* name) override;
    ZvMenuItem* newMenuItem(const char* title, const char* name) override;
    void setExecuteProc(ZvMenuItem* item, ZvCallback proc) override;
    void addMenuItem(ZvMenu* menu, ZvMenuItem* item, std::int32_t position) override;
    void releaseMenu(ZvMenu* menu) override;

    void alert(const std::u16string& title, const std::u16string& text, std::int32_t iconKind) override;
    bool runScript(const std::string& line) override;

    // Security-handler group: registration of the handler record, chunked reading of a data source
    // and the list of appearance names.
    bool registerHandler(ZvHandlerRecord* record) override;
    bool unregisterHandler(ZvHandlerRecord* record) override;
    bool nextChunk(ZvDataSource* source, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& length) override;
    ZvAppearanceList* openAppearances() override;
    std::int32_t appearanceCount(ZvAppearanceList* list) override;
    ZvText* appearanceName(ZvAppearanceList* list, std::int32_t index) override;
    void closeAppearances(ZvAppearanceList* list) override;

    // Plug-in-side dictionaries, as opposed to the document objects further down.
    ZvDict* newDict() override;
    ZvDict* copyDict(const ZvDict* dict) override;
    void destroyDict(ZvDict* dict) override;
    std::int32_t dictCount(const ZvDict* dict) override;
    bool dictKnown(const ZvDict* dict, const char* key) override;
    const ZvText* getText(const ZvDict* dict, const char* key) override;
    // Per the interface's ownership rule, the text passed in belongs to the host once it is put.
    void putText(ZvDict* dict, const char* key, ZvText* text) override;
    std::optional<std::string> getString(const ZvDict* dict, const char* key) override;
    void putString(ZvDict* dict, const char* key, const std::string& text) override;
    std::optional<std::int32_t> getInt(const ZvDict* dict, const char* key) override;
    void putInt(ZvDict* dict, const char* key, std::int32_t value) override;
    std::optional<double> getNumber(const ZvDict* dict, const char* key) override;
    std::optional<bool> getBool(const ZvDict* dict, const char* key) override;
    void putBool(ZvDict* dict, const char* key, bool value) override;
    std::optional<std::span<const std::uint8_t>> getBinary(const ZvDict* dict, const char* key) override;
    // hostMemory must come from allocate, because after the put it belongs to the host and the
    // caller must not release it.
    void putBinary(ZvDict* dict, const char* key, void* hostMemory, std::uint32_t length) override;
    ZvDict* getDict(const ZvDict* dict, const char* key) override;
    // The value dictionary is handed over to the host together with the put.
    void putDict(ZvDict* dict, const char* key, ZvDict* value) override;

    ZvText* textFromWide(const std::u16string& text) override;
    ZvText* textFromCyrillic(const std::string& text) override;
    std::string textToCyrillic(const ZvText* text) override;
    std::u16string textWide(const ZvText* text) override;
    void destroyText(ZvText* text) override;
    void* allocate(std::size_t size) override;
    void release(void* memory) override;

    // Document-level objects, each created in a given document.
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

    bool canStartBroker() override;
    int startBroker(const std::u16string& fileName, std::u16string& channel) override;

private:
    // The name strings are the keys for the set's lookups and each is fetched on every call, never
    // cached; the set's behaviour for an absent name decides what the public methods see.
    const ZvSupportTable* support() const { return tables_.get<ZvSupportTable>("AcroSupport"); }
    const ZvViewTable* view() const { return tables_.get<ZvViewTable>("AcroView"); }
    const ZvWinTable* win() const { return tables_.get<ZvWinTable>("Win"); }
    const ZvCosTable* cos() const { return tables_.get<ZvCosTable>("Cos"); }
    const ZvModelTable* model() const { return tables_.get<ZvModelTable>("PDModel"); }
    const ZvDictTable* dict() const { return tables_.get<ZvDictTable>("ASExtra"); }
    const ZvPubSecTable* pubsec() const { return tables_.get<ZvPubSecTable>("PubSecHFT"); }
    const ZvDigSigTable* digsig() const { return tables_.get<ZvDigSigTable>("DigSigHFT"); }
    const ZvFormsTable* forms() const { return tables_.get<ZvFormsTable>("Forms"); }
    const ZvSandboxTable* sandbox() const { return tables_.get<ZvSandboxTable>("SandboxHFT"); }

    const HostTableSet& tables_;
    // Stays null until bind is called.
    ZvExtension extension_ = nullptr;
    // Stays null until bind is called; bind does not check the pointer it stores.
    const ZvCoreTable* core_ = nullptr;
};

}  // namespace zv::plugin
