#pragma once

#include <string_view>

#include "contracts/PdfCore.h"
#include "ipc/client/ProxyHost.h"
#include "ipc/client/SandboxTable.h"

namespace zv::ipc {

// The plug-in's one connection to its broker, for the life of the process.
// The first call has the host start `brokerFileName` and connects; every
// later call returns the first call's result at once.
bool ConnectBroker(SandboxTable& table, std::u16string_view brokerFileName, ProxyHost* host = nullptr);

// The process's CoreProxy after a successful ConnectBroker, else null.
zv::core::IPdfCore* brokerCore();

}  // namespace zv::ipc
