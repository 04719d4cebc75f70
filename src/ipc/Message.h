#pragma once

#include <cstdint>
#include <vector>

#include "ipc/Value.h"

namespace zv::ipc {

// One complete received message.
struct Message {
    std::uint32_t id = 0;
    std::vector<Value> values;
    // The form both sides drop unseen: id 1 with exactly one argument whose
    // single value word is 0.
    bool ignored = false;
};

}  // namespace zv::ipc
