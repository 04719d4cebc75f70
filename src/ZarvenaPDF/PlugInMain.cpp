// The plug-in's entry points as the host calls them: PlugInMain (the one
// export), setup, handshake and the lifecycle callbacks. They own the
// process-wide plug-in and let no exception reach the host.

#include <cstdint>

#include "ZarvenaPDF/CoreBinding.h"
#include "ZarvenaPDF/Handshake.h"
#include "ZarvenaPDF/HostTablesApi.h"
#include "ZarvenaPDF/PluginLifecycle.h"
#include "ZarvenaPDF/PluginProxyHost.h"
#include "ZarvenaPDF/SandboxBridge.h"
#include "ipc/client/ConnectBroker.h"
#include "zvlib/BoundaryGuard.h"
#include "zvlib/Export.h"

namespace zv::plugin {
namespace {

constexpr char16_t kBrokerFileName[] = u"zvpdfbroker.exe";

zv::core::IPdfCore* connectBroker(PluginState& state);

// The members are built in declaration order, so state exists before host and proxyHost take
// references to it, and it is destroyed after them.
struct Plugin {
    PluginState state;
    HostTablesApi host{state.tables};
    PluginProxyHost proxyHost{state};
    PluginLifecycle lifecycle{state, LifecycleServices{&bindCore, &connectBroker}};

    // Gives code that holds only the state a way to reach this host object.
    Plugin() { state.host = &host; }
};

Plugin& plugin() {
    // A function-local static is created on first use, and C++ makes that initialisation
    // thread-safe.
    static Plugin instance;
    return instance;
}

zv::core::IPdfCore* connectBroker(PluginState& state) {
    SandboxBridge bridge(state.hostApi());
    // A failed broker connection yields null, and init then fails.
    if (!zv::ipc::ConnectBroker(bridge, kBrokerFileName, &plugin().proxyHost)) return nullptr;
    return zv::ipc::brokerCore();
}

template <typename Fn>
ZvBool guarded(Fn&& fn) noexcept {
    // Both a thrown exception and a false result become 0 for the host.
    return zv::guardOr<ZvBool>(0, [&] { return fn() ? 1 : 0; });
}

void onAbout(void*) {
    // The about callback returns nothing, so any failure is swallowed.
    zv::guardBoundary([] { plugin().lifecycle.about(); }, [](const zv::BoundaryFailure&) {});
}

// Exports no tables and always succeeds.
ZvBool onExportTables() { return 1; }
ZvBool onImportAndRegister() {
    return guarded([] { return plugin().lifecycle.importAndRegister(); });
}
ZvBool onInit() {
    return guarded([] { return plugin().lifecycle.init(reinterpret_cast<ZvProc>(&onAbout)); });
}
ZvBool onUnload() {
    // The unload result is ignored, and the host is always told it succeeded.
    guarded([] { return plugin().lifecycle.unload(); });
    return 1;
}

ZvBool onHandshake(std::uint32_t version, ZvHandshakeData* data) {
    // A mismatched version or null data is refused before the plug-in is touched.
    if (version != kHandshakeVersion || data == nullptr) return 0;
    return guarded([&] {
        IHostApi& host = plugin().host;
        data->extensionName = host.atomFromText("ZRVN:ZarvenaPDF");
        data->exportTables = host.createCallback(reinterpret_cast<ZvProc>(&onExportTables));
        data->importAndRegister = host.createCallback(reinterpret_cast<ZvProc>(&onImportAndRegister));
        data->init = host.createCallback(reinterpret_cast<ZvProc>(&onInit));
        data->unload = host.createCallback(reinterpret_cast<ZvProc>(&onUnload));
        return true;
    });
}

ZvBool onSetup(std::uint32_t version, ZvSetupData* data) {
    if (!setupAccepted(version, data)) return 0;
    return guarded([&] {
        Plugin& p = plugin();
        // The setup data is bound before the lifecycle's setup step, because that step imports
        // tables through this host.
        p.host.bind(data->extension, data->core);
        if (!p.lifecycle.setup()) return false;
        data->handshake = p.host.createCallback(reinterpret_cast<ZvProc>(&onHandshake));
        // Setup fails when the handshake callback cannot be created.
        return data->handshake != nullptr;
    });
}

}  // namespace
}  // namespace zv::plugin

extern "C" ZV_EXPORT ZvBool PlugInMain(std::uint32_t hostHandshakeVersion, std::uint32_t* handshakeVersion,
                                       ZvSetupProc* setupProc, void* hostWindowData) {
    (void)hostWindowData;
    // hostWindowData is ignored, and a null output pointer refuses the load.
    if (handshakeVersion == nullptr || setupProc == nullptr) return 0;
    *handshakeVersion = zv::plugin::answeredHandshake(hostHandshakeVersion);
    *setupProc = &zv::plugin::onSetup;
    return 1;
}
