#pragma once

#include <filesystem>
#include <string>

#include "contracts/HostTables.h"
#include "host/Host.h"

namespace zv::host {
class PluginModule;
}

struct ZvExtension_ {
    zv::host::PluginModule* module = nullptr;
};

namespace zv::host {

// One plug-in shared object and its way through the handshake: loaded →
// set up (PlugInMain, setup, handshake, export) → imported and registered →
// initialised → unloaded. A failed step stops the later ones and is kept
// as the plug-in's failure.
class PluginModule {
public:
    explicit PluginModule(std::filesystem::path path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    bool setUp(const HostOptions& options, const ZvCoreTable* core);
    bool importAndRegister();
    bool init();
    void unload();

    PluginStatus status() const;
    ZvExtension extension() { return &extension_; }
    bool running() const { return failure_.empty(); }

private:
    bool fail(std::string why);

    std::filesystem::path path_;
    void* library_ = nullptr;
    ZvExtension_ extension_;
    ZvLifecycleProc exportTables_ = nullptr;
    ZvLifecycleProc importAndRegister_ = nullptr;
    ZvLifecycleProc init_ = nullptr;
    ZvLifecycleProc unload_ = nullptr;
    bool imported_ = false;
    bool initialised_ = false;
    bool unloaded_ = false;
    std::string failure_;
};

}  // namespace zv::host
