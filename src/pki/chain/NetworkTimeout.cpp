#include "pki/chain/NetworkTimeout.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace zv::pki {
namespace {

std::atomic<NetworkTimeoutSource> source{nullptr};

bool usable(std::uint64_t seconds) {
    return seconds >= 1 && seconds <= static_cast<std::uint64_t>(kLongestNetworkTimeout.count());
}

}  // namespace

void setNetworkTimeoutSource(NetworkTimeoutSource next) { source.store(next, std::memory_order_release); }

std::chrono::seconds chooseNetworkTimeout(const char* environmentText, std::optional<std::uint32_t> setting) {
    if (environmentText != nullptr) {
        const char* end = environmentText + std::strlen(environmentText);
        std::uint64_t seconds = 0;
        const auto [stop, error] = std::from_chars(environmentText, end, seconds);
        if (error == std::errc() && stop == end && stop != environmentText && usable(seconds))
            return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(seconds));
    }
    if (setting && usable(*setting)) return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(*setting));
    return kDefaultNetworkTimeout;
}

std::chrono::milliseconds networkTimeout() {
    const NetworkTimeoutSource read = source.load(std::memory_order_acquire);
    return chooseNetworkTimeout(std::getenv(kNetworkTimeoutVariable), read != nullptr ? read() : std::nullopt);
}

}  // namespace zv::pki
