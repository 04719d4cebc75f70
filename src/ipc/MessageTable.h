#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ipc/Slot.h"
#include "ipc/Value.h"

namespace zv::ipc {

// A request and its reply: the value positions of each.
struct MessageSpec {
    std::uint32_t requestId;
    const char* operation;
    std::span<const Slot> request;
    std::span<const Slot> reply;
};

// Every request of the protocol in id order (29: the even ids 0..58 but 18).
std::span<const MessageSpec> messageTable();
// The entry of a request id, or null when the id has none.
const MessageSpec* findRequest(std::uint32_t requestId);

enum class ArgumentCheck { Ok, CountError, TagError };

// The receivers' check: the number of values, then each value's tag (or its
// null tag).
ArgumentCheck checkArguments(const std::vector<Value>& values, std::span<const Slot> slots);

}  // namespace zv::ipc
