#pragma once

#include "ZarvenaPDF/PluginState.h"
#include "ipc/client/ProxyHost.h"

namespace zv::plugin {

// What the broker's proxy needs of the plug-in around its dialog operations:
// the host kept responsive while the broker shows a dialog, and the alert
// for a failure of that machinery.
class PluginProxyHost final : public zv::ipc::ProxyHost {
public:
    explicit PluginProxyHost(PluginState& state) : state_(state) {}

    void waitForDialog(const std::function<bool()>& finished) override;
    void reportError(std::int32_t messageCode, std::uint32_t systemError) override;

private:
    PluginState& state_;
};

}  // namespace zv::plugin
