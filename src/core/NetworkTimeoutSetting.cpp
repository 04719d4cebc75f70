#include <cstdint>
#include <optional>

#include "core/Settings.h"
#include "pki/chain/NetworkTimeout.h"

namespace zv::core {
namespace {

std::optional<std::uint32_t> userNetworkTimeout() {
    Setting setting;
    if (!readSetting(registry::HiveId::CurrentUser, kProductKey, u"NetworkTimeout", setting, SettingKind::Number))
        return std::nullopt;
    return setting.number;
}

// Made when the core is loaded: from then on every time-stamp, OCSP and CRL
// request of the process follows the user's NetworkTimeout.
[[maybe_unused]] const bool registered = [] {
    pki::setNetworkTimeoutSource(&userNetworkTimeout);
    return true;
}();

}  // namespace
}  // namespace zv::core
