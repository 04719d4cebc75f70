#pragma once

#include <cstdint>

namespace zv::plugin {

// What one core operation answered: its result (a system error, 0 for
// success) and its message code.
struct CoreStep {
    std::uint32_t systemError = 0;
    std::int32_t messageCode = 0;
};

}  // namespace zv::plugin
