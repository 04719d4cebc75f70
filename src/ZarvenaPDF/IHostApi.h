#pragma once

// The plug-in's one interface over the PDF host's function tables. Every
// host operation of the plug-in goes through it, so that the plug-in's
// decisions, orders and texts build and run without a host (tests drive them
// through a double of this interface).
//
// Ownership follows the tables (contracts/HostTables.h): texts and dictionaries
// put into a dictionary, and host memory handed to one, belong to the host
// afterwards; getters lend.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "contracts/HostTables.h"

namespace zv::plugin {

class IHostApi {
public:
    virtual ~IHostApi() = default;

    // --- binding
    // A granted table, or null.
    virtual const void* importTable(const char* name, std::uint32_t version) = 0;
    // The version the host reports for a table; -1 when not granted or not reported.
    virtual std::int32_t tableVersion(const void* table) = 0;
    virtual ZvAtom atomFromText(const char* text) = 0;
    // A callback owned by this plug-in's extension.
    virtual ZvCallback createCallback(ZvProc proc) = 0;
    virtual void destroyCallback(ZvCallback callback) = 0;

    // --- application
    virtual void appVersion(std::int16_t& major, std::int16_t& minor) = 0;
    virtual std::optional<std::string> configValue(const char* name) = 0;
    virtual bool extendedVersion(ZvExtendedVersion& record) = 0;
    virtual ZvDoc* activeDocument() = 0;                // null: none
    virtual ZvWindow modalParent(ZvDoc* document) = 0;  // 0: none
    // Dispatches the host's pending events; called by a main thread that
    // waits for a worker.
    virtual void processEvents() = 0;
    virtual void setWaitCursor(bool shown) = 0;

    // --- menus
    virtual ZvMenu* menuBar() = 0;
    virtual ZvMenu* acquireMenu(ZvMenu* bar, const char* name) = 0;  // null: missing
    virtual ZvMenuItem* newMenuItem(const char* title, const char* name) = 0;
    virtual void setExecuteProc(ZvMenuItem* item, ZvCallback proc) = 0;
    virtual void addMenuItem(ZvMenu* menu, ZvMenuItem* item, std::int32_t position) = 0;
    virtual void releaseMenu(ZvMenu* menu) = 0;

    // --- messages
    virtual void alert(const std::u16string& title, const std::u16string& text, std::int32_t iconKind) = 0;
    // One form-script line (Windows-1251) without a document.
    virtual bool runScript(const std::string& line) = 0;

    // --- security handler
    virtual bool registerHandler(ZvHandlerRecord* record) = 0;
    virtual bool unregisterHandler(ZvHandlerRecord* record) = 0;
    // The next chunk of at most capacity bytes; false at the end.
    virtual bool nextChunk(ZvDataSource* source, std::uint8_t* buffer, std::uint32_t capacity,
                           std::uint32_t& length) = 0;
    virtual ZvAppearanceList* openAppearances() = 0;
    virtual std::int32_t appearanceCount(ZvAppearanceList* list) = 0;
    virtual ZvText* appearanceName(ZvAppearanceList* list, std::int32_t index) = 0;  // new text; null out of range
    virtual void closeAppearances(ZvAppearanceList* list) = 0;

    // --- dictionaries
    virtual ZvDict* newDict() = 0;
    virtual ZvDict* copyDict(const ZvDict* dict) = 0;
    virtual void destroyDict(ZvDict* dict) = 0;
    virtual std::int32_t dictCount(const ZvDict* dict) = 0;
    virtual bool dictKnown(const ZvDict* dict, const char* key) = 0;
    virtual const ZvText* getText(const ZvDict* dict, const char* key) = 0;  // null: absent or not a text
    virtual void putText(ZvDict* dict, const char* key, ZvText* text) = 0;
    virtual std::optional<std::string> getString(const ZvDict* dict, const char* key) = 0;
    virtual void putString(ZvDict* dict, const char* key, const std::string& text) = 0;
    virtual std::optional<std::int32_t> getInt(const ZvDict* dict, const char* key) = 0;
    virtual void putInt(ZvDict* dict, const char* key, std::int32_t value) = 0;
    virtual std::optional<double> getNumber(const ZvDict* dict, const char* key) = 0;
    virtual std::optional<bool> getBool(const ZvDict* dict, const char* key) = 0;
    virtual void putBool(ZvDict* dict, const char* key, bool value) = 0;
    virtual std::optional<std::span<const std::uint8_t>> getBinary(const ZvDict* dict, const char* key) = 0;
    virtual void putBinary(ZvDict* dict, const char* key, void* hostMemory, std::uint32_t length) = 0;
    virtual ZvDict* getDict(const ZvDict* dict, const char* key) = 0;  // borrowed; null: absent or not a dictionary
    virtual void putDict(ZvDict* dict, const char* key, ZvDict* value) = 0;

    // --- texts and host memory
    virtual ZvText* textFromWide(const std::u16string& text) = 0;
    virtual ZvText* textFromCyrillic(const std::string& text) = 0;
    // The text in the host's 8-bit encoding for the Cyrillic script.
    virtual std::string textToCyrillic(const ZvText* text) = 0;
    virtual std::u16string textWide(const ZvText* text) = 0;
    virtual void destroyText(ZvText* text) = 0;
    virtual void* allocate(std::size_t size) = 0;  // null when out of memory
    virtual void release(void* memory) = 0;

    // --- documents and objects
    virtual std::int32_t cosType(ZvObj* object) = 0;
    virtual ZvObj* newName(ZvDoc* document, const char* name) = 0;
    virtual ZvObj* newInteger(ZvDoc* document, std::int32_t value) = 0;
    virtual ZvObj* newFixed(ZvDoc* document, ZvFixed value) = 0;
    virtual ZvObj* newArray(ZvDoc* document) = 0;
    virtual ZvObj* newDictObject(ZvDoc* document) = 0;
    virtual ZvObj* newStream(ZvDoc* document, const void* data, std::size_t length, ZvObj* dict) = 0;
    virtual ZvObj* dictGet(ZvObj* dict, const char* key) = 0;
    virtual bool dictHas(ZvObj* dict, const char* key) = 0;
    virtual bool dictPut(ZvObj* dict, const char* key, ZvObj* value) = 0;
    virtual bool dictRemove(ZvObj* dict, const char* key) = 0;
    virtual bool arrayPut(ZvObj* array, std::int32_t index, ZvObj* value) = 0;
    virtual std::int32_t integerValue(ZvObj* object) = 0;
    virtual ZvObj* streamDict(ZvObj* stream) = 0;
    virtual std::size_t streamRead(ZvObj* stream, std::size_t offset, void* buffer, std::size_t capacity) = 0;
    virtual ZvObj* copyObject(ZvObj* object) = 0;
    virtual ZvFixed fixedFromFloat(float value) = 0;
    virtual float floatFromFixed(ZvFixed value) = 0;
    virtual bool annotRect(ZvObj* annotation, ZvFixedRect& rect) = 0;

    // --- forms and appearances
    virtual bool widgetBorder(ZvObj* widget, ZvBorder& border) = 0;
    virtual bool widgetColors(ZvObj* widget, ZvColors& colors) = 0;
    virtual ZvObj* layoutEntries(ZvDoc* document, const ZvLayoutRequest& request, std::uint32_t requestSize,
                                 const ZvLayoutEntry* first, const ZvFixedRect& box) = 0;
    virtual ZvObj* wrapLayered(const ZvLayeredRequest& request) = 0;

    // --- sandbox
    virtual bool canStartBroker() = 0;
    // Starts the broker; a process descriptor the caller owns, or -1.
    virtual int startBroker(const std::u16string& fileName, std::u16string& channel) = 0;
};

}  // namespace zv::plugin
