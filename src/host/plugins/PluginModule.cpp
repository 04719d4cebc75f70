/*
 * Loads a plug-in's shared object and drives it through its lifecycle calls. setUp must come
 * first. It resolves the main entry, runs setup and the handshake, keeps the lifecycle procedures
 * the handshake returns and runs table export. importAndRegister and init then run only while no
 * step has failed. The first failure's reason is kept and stops the later steps. The destructor
 * runs the unload procedure before closing the library.
 */
#include "host/plugins/PluginModule.h"

#include <dlfcn.h>

namespace zv::host {

PluginModule::PluginModule(std::filesystem::path path) : path_(std::move(path)) { extension_.module = this; }

PluginModule::~PluginModule() {
    unload();
    // The library is closed only after unload, so the unload procedure's code is still mapped when
    // it runs.
    if (library_ != nullptr) ::dlclose(library_);
}

bool PluginModule::fail(std::string why) {
    failure_ = std::move(why);
    return false;
}

bool PluginModule::setUp(const HostOptions& options, const ZvCoreTable* core) {
    // RTLD_NOW makes a missing symbol fail the load here rather than during a later call.
    // RTLD_LOCAL keeps the plug-in's symbols from resolving other plug-ins' references.
    library_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        const char* why = ::dlerror();
        return fail(std::string("cannot load: ") + (why ? why : "unknown error"));
    }
    auto main = reinterpret_cast<ZvPlugInMainProc>(::dlsym(library_, ZV_PLUGIN_MAIN_NAME));
    if (main == nullptr) return fail("no PlugInMain");

    std::uint32_t version = 0;
    ZvSetupProc setup = nullptr;
    if (!main(options.handshakeVersion, &version, &setup, nullptr) || setup == nullptr)
        return fail("PlugInMain refused");
    // The plug-in answers the version it speaks; setup is called with it so
    // that a plug-in can refuse a version the host could not offer.
    ZvSetupData data{sizeof(ZvSetupData), ZV_INTERFACE_VERSION, extension(), core, nullptr};
    if (!setup(version, &data)) return fail("setup failed");
    if (version != ZV_HANDSHAKE_VERSION) return fail("handshake version not supported");
    auto handshake = reinterpret_cast<ZvHandshakeProc>(data.handshake);
    if (handshake == nullptr) return fail("no handshake procedure");
    ZvHandshakeData hd{};
    hd.size = sizeof hd;
    hd.extensionName = ZV_NULL_ATOM;
    if (!handshake(ZV_HANDSHAKE_VERSION, &hd)) return fail("handshake failed");
    exportTables_ = reinterpret_cast<ZvLifecycleProc>(hd.exportTables);
    importAndRegister_ = reinterpret_cast<ZvLifecycleProc>(hd.importAndRegister);
    init_ = reinterpret_cast<ZvLifecycleProc>(hd.init);
    unload_ = reinterpret_cast<ZvLifecycleProc>(hd.unload);
    // An absent lifecycle procedure counts as success; only one that returns false fails the step.
    if (exportTables_ != nullptr && !exportTables_()) return fail("table export failed");
    return true;
}

bool PluginModule::importAndRegister() {
    if (!running()) return false;
    if (importAndRegister_ != nullptr && !importAndRegister_()) return fail("import and register failed");
    imported_ = true;
    return true;
}

bool PluginModule::init() {
    if (!running()) return false;
    if (init_ != nullptr && !init_()) return fail("init failed");
    initialised_ = true;
    return true;
}

// Runs at most once, and only for a plug-in whose import succeeded. A plug-in that failed earlier
// is never asked to unload.
void PluginModule::unload() {
    if (unloaded_ || !imported_) return;
    unloaded_ = true;
    if (unload_ != nullptr) unload_();
}

// A plug-in counts as loaded only when init succeeded and no failure was recorded.
PluginStatus PluginModule::status() const { return PluginStatus{path_, initialised_ && failure_.empty(), failure_}; }

}  // namespace zv::host
