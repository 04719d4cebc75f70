#pragma once

#include <functional>
#include <memory>

#include "ZarvenaPDF/DSHandler.h"
#include "ZarvenaPDF/PluginState.h"

namespace zv::plugin {

// What the lifecycle needs from outside the host: the core and, in a
// sandboxed host, the broker. Tests put their own in.
struct LifecycleServices {
    // The core; may throw (a library or export that cannot be bound).
    std::function<zv::core::IPdfCore*()> bindCore;
    // Has the host start the broker and connects to it; the proxy, or null.
    std::function<zv::core::IPdfCore*(PluginState&)> connectBroker;
};

// The plug-in's way from setup to unload: table import, the sandbox
// decision, the core's binding (directly or through the broker), the
// language, the About entry and the signature handler.
class PluginLifecycle {
public:
    PluginLifecycle(PluginState& state, LifecycleServices services);

    // Imports the host's tables; false when one the plug-in needs is missing.
    bool setup();
    bool importAndRegister();
    // aboutProc: the About item's execute procedure (a ZvMenuProc).
    bool init(ZvProc aboutProc);
    bool unload();
    void about();

    DSHandler& handler() { return handler_; }

    // The extended version number's release track: its first two decimal
    // digits (or all of them when shorter).
    static std::int32_t trackOf(std::uint32_t extendedVersionNumber);

private:
    bool detectSandbox();

    PluginState& state_;
    LifecycleServices services_;
    DSHandler handler_;
};

}  // namespace zv::plugin
