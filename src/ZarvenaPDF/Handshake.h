#pragma once

#include <cstdint>

#include "contracts/HostTables.h"

namespace zv::plugin {

// The one handshake and interface version the plug-in speaks.
inline constexpr std::uint32_t kHandshakeVersion = 0x20000;

// What PlugInMain answers a host offering hostVersion: the smaller of the two.
constexpr std::uint32_t answeredHandshake(std::uint32_t hostVersion) {
    return hostVersion < kHandshakeVersion ? hostVersion : kHandshakeVersion;
}

// Whether setup goes on with this version and setup data.
inline bool setupAccepted(std::uint32_t version, const ZvSetupData* data) {
    return version == kHandshakeVersion && data != nullptr && data->interfaceVersion == kHandshakeVersion &&
           data->core != nullptr;
}

}  // namespace zv::plugin
