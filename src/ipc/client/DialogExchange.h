#pragma once

#include <cstdint>
#include <functional>

#include "ipc/client/ProxyHost.h"

namespace zv::ipc {

// Runs `exchange` on a worker thread while the calling thread waits for it
// (through `host` when there is one, else simply blocking). Returns 0, or the
// system error when the worker thread could not be started.
std::uint32_t runDialogExchange(const std::function<void()>& exchange, ProxyHost* host);

}  // namespace zv::ipc
