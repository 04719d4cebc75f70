#pragma once

#include <cstdint>

#include "contracts/CoreOperations.h"

// Request ids: one per core operation, as the operation list states them.
// The reply to request n has id n + 1.
namespace zv::ipc::request {

#define ZV_REQUEST_ID(name, id, ...) inline constexpr std::uint32_t name = id;
ZV_CORE_OPERATIONS(ZV_REQUEST_ID)
#undef ZV_REQUEST_ID

constexpr std::uint32_t replyTo(std::uint32_t requestId) { return requestId + 1; }

}  // namespace zv::ipc::request
