#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "zvlib/Export.h"

namespace zv::pki {

// How long one request to a time-stamp, OCSP or CRL service may take, for
// the connection and for the whole exchange alike.
inline constexpr std::chrono::seconds kDefaultNetworkTimeout{30};
// Longer is taken for a mistake: a batch would wait that long per document.
inline constexpr std::chrono::seconds kLongestNetworkTimeout{600};
inline constexpr const char* kNetworkTimeoutVariable = "ZVPDF_NETWORK_TIMEOUT";

// The user's setting in seconds, when there is one. The core hands it in:
// settings live above this layer.
using NetworkTimeoutSource = std::optional<std::uint32_t> (*)();
ZV_EXPORT void setNetworkTimeoutSource(NetworkTimeoutSource source);

// A decimal number of seconds from 1 to the longest, else the next choice:
// the environment's text (may be null), then the setting, then the default.
ZV_EXPORT std::chrono::seconds chooseNetworkTimeout(const char* environmentText, std::optional<std::uint32_t> setting);

// The time-out now: ZVPDF_NETWORK_TIMEOUT, the user's setting, 30 s.
ZV_EXPORT std::chrono::milliseconds networkTimeout();

}  // namespace zv::pki
