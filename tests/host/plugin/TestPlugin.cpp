// A small plug-in for the host tests: the handshake and table import of a
// real plug-in, and a signature handler that signs through the pki layer
// with the test PKI's keys (the key file beside each certificate).

#include "plugin/TestPlugin.h"

#include <unistd.h>

#include <cstring>

#include "registry/Hive.h"
#include "registry/RegistryError.h"
#include "zvlib/TextCodec.h"

namespace testplugin {

// The one instance every callback below reads and writes; the host tests reach its state member
// through zvTestPluginState.
Globals g;

namespace {

// Looks up a host table by name, at `minimum` or at an older version from a fixed list. If the
// support version stored in onSetup is 0x60000 or more, it first asks at `minimum` and takes the
// table unless the host reports version -1 for it. Otherwise it walks the list from newest to
// oldest and stops once a version falls below `minimum`. With minimum 0x50000 it tries 0x50001,
// then 0x50000, and stops at 0x40005. With minimum 0x60000 the loop ends before trying anything,
// so the call fails. The granted version goes into state.granted; on failure the name goes into
// setupFailure.
bool requestTable(const char* name, std::uint32_t minimum, const void** out) {
    const ZvCoreTable* core = g.core;
    if (g.supportVersion >= 0x60000) {
        if (const void* t = core->importTable(name, minimum)) {
            const std::int32_t v = core->tableVersion(t);
            if (v != -1) {
                *out = t;
                g.state.granted[name] = v;
                return true;
            }
        }
    }
    for (std::uint32_t v : {0x50001u, 0x50000u, 0x40005u, 0x40000u, 0x20003u, 0x20002u, 0x20001u}) {
        if (v < minimum) break;
        if (const void* t = core->importTable(name, v)) {
            *out = t;
            g.state.granted[name] = static_cast<std::int32_t>(v);
            return true;
        }
    }
    g.state.setupFailure = name;
    return false;
}

// Casts the found table to T. On failure `out` keeps its old value.
template <typename T>
bool request(const char* name, std::uint32_t minimum, const T*& out) {
    const void* t = nullptr;
    if (!requestTable(name, minimum, &t)) return false;
    out = static_cast<const T*>(t);
    return true;
}

// Nothing is exported, but the phase must still answer 1 for loading to go on.
ZvBool onExportTables() { return 1; }

// Reader 10 or later, or either Exchange product at 20 or later. For example, Exchange 19 gives
// false and Reader 11 gives true.
bool protectedRule() {
    const std::string& p = g.state.product;
    return (p == "Reader" && g.state.major >= 10) || (p == "Exchange-Pro" && g.state.major >= 20) ||
           (p == "Exchange" && g.state.major >= 20);
}

// Each of the three required imports fails the phase if it is missing. Product and major version
// are read again here because protectedRule depends on them.
ZvBool onImportAndRegister() {
    const void* t = nullptr;
    if (!(t = g.core->importTable("PubSecHFT", 1))) return 0;
    g.pubsec = static_cast<const ZvPubSecTable*>(t);
    if (!(t = g.core->importTable("DigSigHFT", 1))) return 0;
    g.digsig = static_cast<const ZvDigSigTable*>(t);
    if (!(t = g.core->importTable("Forms", 0x10002))) return 0;
    g.forms = static_cast<const ZvFormsTable*>(t);
    std::int16_t minor = 0;
    g.support->appVersion(&g.state.major, &minor);
    const char* product = g.support->configValue("Product");
    g.state.product = product ? product : "";
    g.state.sandboxed = false;
    g.state.imported = true;
    // Outside the products that protectedRule names, there is no sandbox probe and the plug-in
    // counts as unsandboxed.
    if (!protectedRule()) return 1;
    // Tries to create a key in the current user's hive. Success, or any error other than access
    // denied, leaves sandboxed false.
    try {
        zv::registry::Hive::open(zv::registry::HiveId::CurrentUser, zv::registry::Access::Write)
            .createKey(u"Software\\Zarvena\\PDF\\");
        return 1;
    } catch (const zv::registry::RegistryError& e) {
        if (e.code() != zv::registry::error::kAccessDenied) return 1;
    }
    // Only a refused write marks the plug-in sandboxed. From then on it needs the sandbox table,
    // and without it the user gets an alert and the phase fails.
    g.state.sandboxed = true;
    if ((t = g.core->importTable("SandboxHFT", 0x10000))) {
        g.sandbox = static_cast<const ZvSandboxTable*>(t);
        return 1;
    }
    g.view->alert(u"Zarvena PDF", u"Failed to init settings.", 1);
    return 0;
}

void onAbout(void*) { g.state.aboutRun = true; }

ZvBool onInit() {
    std::int16_t minor = 0;
    g.support->appVersion(&g.state.major, &minor);
    g.state.track = 0;
    // From major 15 on, track is the first two decimal digits of the extended version number. For
    // example, 2015006 gives "20" and then 20. If the query fails, track stays 0.
    if (g.state.major >= 15) {
        ZvExtendedVersion record{4, 0, 0, 0, 0};
        if (g.support->extendedVersion(&record)) {
            const std::string text = std::to_string(record.number);
            g.state.track = std::stoi(text.substr(0, 2));
        }
    }
    // Runs only when onImportAndRegister both found the sandbox and imported its table. A refused
    // or failed broker start fails init. The channel name is converted to UTF-8 before the
    // descriptor is closed.
    if (g.state.sandboxed && g.sandbox != nullptr) {
        if (!g.sandbox->canStartBroker()) return 0;
        char16_t channel[ZV_CHANNEL_CAPACITY] = {};
        g.state.brokerPidfd = g.sandbox->startBroker(u"zvpdfbroker.exe", channel);
        if (g.state.brokerPidfd < 0) return 0;
        g.state.channel = Zarvena::text::utf16ToUtf8(channel);
        ::close(g.state.brokerPidfd);
    }
    // The about item is added only if the host has an "AboutExtensions" menu. Its execute proc
    // sets aboutRun when the item is chosen.
    ZvMenu* bar = g.view->menuBar();
    if (ZvMenu* about = g.view->acquireMenu(bar, "AboutExtensions")) {
        ZvMenuItem* item = g.view->newMenuItem("ZarvenaPDF", "ZRVN:ZvTestPlugin", g.extension);
        g.view->setExecuteProc(item, g.core->createCallback(g.extension, reinterpret_cast<ZvProc>(&onAbout)), nullptr);
        g.view->addMenuItem(about, item, ZV_MENU_APPEND);
        g.view->releaseMenu(about);
    }
    // Set before registering the handler, so a registration failure still leaves initialised true
    // while init returns 0.
    g.state.initialised = true;
    return registerHandler() ? 1 : 0;
}

ZvBool onUnload() {
    ++g.state.unloads;
    unregisterHandler();
    return 1;
}

// Accepts only the exact handshake version. It hands the host the four phase callbacks, each
// wrapped through createCallback for this extension.
ZvBool onHandshake(std::uint32_t version, ZvHandshakeData* data) {
    if (version != ZV_HANDSHAKE_VERSION || data == nullptr) return 0;
    data->extensionName = g.core->atomFromText("ZRVN:ZvTestPlugin");
    data->exportTables = g.core->createCallback(g.extension, reinterpret_cast<ZvProc>(&onExportTables));
    data->importAndRegister = g.core->createCallback(g.extension, reinterpret_cast<ZvProc>(&onImportAndRegister));
    data->init = g.core->createCallback(g.extension, reinterpret_cast<ZvProc>(&onInit));
    data->unload = g.core->createCallback(g.extension, reinterpret_cast<ZvProc>(&onUnload));
    return 1;
}

// g.extension and g.core must be stored first, because requestTable and createCallback go through
// them.
ZvBool onSetup(std::uint32_t version, ZvSetupData* data) {
    if (version != ZV_HANDSHAKE_VERSION || data == nullptr || data->interfaceVersion != ZV_INTERFACE_VERSION) return 0;
    g.extension = data->extension;
    g.core = data->core;
    // This probe only sets supportVersion, which decides whether requestTable tries the direct
    // import first. The value is then replaced by the version actually granted at 0x80000.
    if (const void* t = g.core->importTable("AcroSupport", 0x60000)) g.supportVersion = g.core->tableVersion(t);
    if (!request("AcroSupport", 0x80000, g.support)) return 0;
    g.supportVersion = g.state.granted["AcroSupport"];
    const ZvEmptyTable* unused = nullptr;
    // Requests run left to right, and the first missing table ends setup. Tables kept in `unused`
    // only need to exist.
    if (!request("Core", 0x50000, unused) || !request("Cos", 0x60000, g.cos) || !request("PDModel", 0x60000, g.model) ||
        !request("PDFEditWrite", 0x60000, unused) || !request("PDFEditRead", 0x60000, unused) ||
        !request("PDSysFont", 0x40000, unused) || !request("PagePDEContent", 0x60000, unused) ||
        !request("AcroView", 0x60000, g.view) || !request("PDSWrite", 0x60000, unused) ||
        !request("PDSRead", 0x60000, unused) || !request("Win", 0x50000, g.win) ||
        !request("ASExtra", 0x60000, g.dict) || !request("PDMetadata", 0x60000, unused))
        return 0;
    // The handshake callback is handed over only after every table was granted.
    data->handshake = g.core->createCallback(g.extension, reinterpret_cast<ZvProc>(&onHandshake));
    return 1;
}

}  // namespace
}  // namespace testplugin

// Answers the lower of the host's version and ZV_HANDSHAKE_VERSION, and records both the offered
// and the answered version for the tests.
extern "C" __attribute__((visibility("default"))) ZvBool PlugInMain(std::uint32_t hostVersion, std::uint32_t* version,
                                                                    ZvSetupProc* setup, void*) {
    testplugin::g.state.offeredHandshake = hostVersion;
    *version = hostVersion < ZV_HANDSHAKE_VERSION ? hostVersion : ZV_HANDSHAKE_VERSION;
    testplugin::g.state.answeredHandshake = *version;
    *setup = &testplugin::onSetup;
    return 1;
}

// Exported by name so the host tests can find it in the loaded plug-in. The pointer stays valid
// only while the plug-in is loaded.
extern "C" __attribute__((visibility("default"))) TestPluginState* zvTestPluginState() { return &testplugin::g.state; }
