// The "Core", "AcroSupport", "AcroView" and "Win" tables.

#include <cstdlib>
#include <cstring>
#include <new>

#include "host/Host.h"
#include "host/document/PdfDocument.h"
#include "host/plugins/HostGuard.h"
#include "host/plugins/HostText.h"
#include "host/plugins/MenuBar.h"
#include "host/plugins/TableSet.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

// Each function below reaches state through the host that Host::current() returns at the time of
// the call.
Host& host() { return *Host::current(); }

const void* importTable(const char* name, std::uint32_t version) { return host().tables().grant(name, version); }
std::int32_t tableVersion(const void* table) { return host().tables().versionOf(table); }
ZvAtom atomFromText(const char* text) {
    // A null text gives the null atom without touching the table.
    return text == nullptr ? ZV_NULL_ATOM : guarded<>(ZV_NULL_ATOM, [&] { return host().atoms().atom(text); });
}
const char* textOfAtom(ZvAtom atom) { return host().atoms().text(atom); }
ZvCallback createCallback(ZvExtension owner, ZvProc proc) {
    // A callback here is the function itself; the host notes its owner.
    if (proc == nullptr) return nullptr;
    // The host records proc with its owner, and proc itself is handed back as the callback; a null
    // proc gets nullptr and nothing is recorded.
    return guarded<>(static_cast<ZvCallback>(nullptr), [&] {
        host().noteCallback(proc, owner);
        return proc;
    });
}
void destroyCallback(ZvCallback callback) { host().forgetCallback(callback); }
// A zero-size request asks malloc for one byte, so a call that succeeds returns a distinct pointer
// that release can free.
void* allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
void release(void* memory) { std::free(memory); }

void appVersion(std::int16_t* major, std::int16_t* minor) {
    // Either pointer may be null; that half is then skipped.
    if (major) *major = host().options().majorVersion;
    if (minor) *minor = host().options().minorVersion;
}
const char* configValue(const char* name) {
    // Only the name "Product" is known; any other name, or null, yields null.
    if (name != nullptr && std::strcmp(name, "Product") == 0) return host().options().product.c_str();
    return nullptr;
}
ZvBool extendedVersion(ZvExtendedVersion* record) {
    if (record == nullptr) return 0;
    return guarded<>(ZvBool{0}, [&] {
        record->major = static_cast<std::uint32_t>(host().options().majorVersion);
        record->minor = static_cast<std::uint32_t>(host().options().minorVersion);
        // std::stoull reads leading digits only, so text such as "1234abc" gives 1234, and a value
        // above 32 bits keeps only its low 32 bits after the cast.
        record->number = static_cast<std::uint32_t>(std::stoull(host().extendedVersionText()));
        return ZvBool{1};
    });
}
ZvText* textFromWide(const char16_t* text) {
    return guarded<>(static_cast<ZvText*>(nullptr),
                     [&] { return newText(text ? std::u16string(text) : std::u16string()); });
}
ZvText* textFromCyrillic(const char* text) {
    return guarded<>(static_cast<ZvText*>(nullptr),
                     [&] { return newText(text ? Zarvena::text::cp1251ToUtf16(text) : std::u16string()); });
}
const char16_t* textWide(const ZvText* text) { return text ? text->text.c_str() : nullptr; }
char* textToCyrillic(const ZvText* text) {
    if (text == nullptr) return nullptr;
    return guarded<>(static_cast<char*>(nullptr), [&]() -> char* {
        const std::string bytes = Zarvena::text::utf16ToCp1251(text->text);
        // The copy is made with malloc and includes the terminating zero, so release, which calls
        // free, can free it; a failed malloc returns null.
        char* out = static_cast<char*>(std::malloc(bytes.size() + 1));
        if (out != nullptr) std::memcpy(out, bytes.c_str(), bytes.size() + 1);
        return out;
    });
}
ZvText* textCopy(const ZvText* text) {
    return text == nullptr ? nullptr : guarded<>(static_cast<ZvText*>(nullptr), [&] { return newText(text->text); });
}
void textDestroy(ZvText* text) { deleteText(text); }

ZvDoc* activeDocument() {
    PdfDocument* doc = host().activeDocument();
    // Null when the host has no active document.
    return doc ? doc->asDoc() : nullptr;
}
ZvMenu* menuBar() { return host().menus().bar(); }
ZvMenu* acquireMenu(ZvMenu* bar, const char* name) {
    if (bar == nullptr || name == nullptr) return nullptr;
    // The bar is only checked for null; the name is looked up in the host's menus as a whole, not
    // within bar.
    return host().menus().find(name);
}
// Menus carry no count here, so releasing one does nothing.
void releaseMenu(ZvMenu*) {}
ZvMenuItem* newMenuItem(const char* title, const char* name, ZvExtension owner) {
    // A null title or name becomes an empty string.
    return guarded<>(static_cast<ZvMenuItem*>(nullptr),
                     [&] { return host().menus().newItem(title ? title : "", name ? name : "", owner); });
}
void setExecuteProc(ZvMenuItem* item, ZvCallback proc, void* data) {
    // A null item is ignored; otherwise proc and data are stored on the item as given, and null is
    // allowed for either.
    if (item == nullptr) return;
    item->proc = proc;
    item->data = data;
}
void addMenuItem(ZvMenu* menu, ZvMenuItem* item, std::int32_t position) {
    guarded<>(0, [&] {
        host().menus().add(menu, item, position);
        return 0;
    });
}
std::int32_t alert(const char16_t* title, const char16_t* text, std::int32_t iconKind) {
    return guarded<>(std::int32_t{0}, [&] {
        // A null title or text is shown as empty; 1 is returned once the host's alert call comes
        // back.
        host().alert(title ? title : u"", text ? text : u"", iconKind);
        return std::int32_t{1};
    });
}

ZvWindow modalParent(ZvDoc* document) {
    // The host draws no windows of its own: an open document's dialogs
    // belong to the window its embedder named, if any.
    if (document == nullptr || !host().isOpen(document)) return 0;
    return static_cast<ZvWindow>(host().options().window);
}
void processEvents() {
    guarded<>(0, [] {
        host().processEvents();
        return 0;
    });
}
void setWaitCursor(ZvBool shown) { host().setWaitCursor(shown != 0); }

}  // namespace

// Each fill function sets only its own table's slots, with the functions defined above.
void fillCoreTable(ZvCoreTable& t) {
    t.importTable = importTable;
    t.tableVersion = tableVersion;
    t.atomFromText = atomFromText;
    t.textOfAtom = textOfAtom;
    t.createCallback = createCallback;
    t.destroyCallback = destroyCallback;
    t.allocate = allocate;
    t.release = release;
}

void fillSupportTable(ZvSupportTable& t) {
    t.appVersion = appVersion;
    t.configValue = configValue;
    t.extendedVersion = extendedVersion;
    t.textFromWide = textFromWide;
    t.textFromCyrillic = textFromCyrillic;
    t.textWide = textWide;
    t.textToCyrillic = textToCyrillic;
    t.textCopy = textCopy;
    t.textDestroy = textDestroy;
}

void fillViewTable(ZvViewTable& t) {
    t.activeDocument = activeDocument;
    t.menuBar = menuBar;
    t.acquireMenu = acquireMenu;
    t.releaseMenu = releaseMenu;
    t.newMenuItem = newMenuItem;
    t.setExecuteProc = setExecuteProc;
    t.addMenuItem = addMenuItem;
    t.alert = alert;
}

void fillWinTable(ZvWinTable& t) {
    t.modalParent = modalParent;
    t.processEvents = processEvents;
    t.setWaitCursor = setWaitCursor;
}

}  // namespace zv::host
