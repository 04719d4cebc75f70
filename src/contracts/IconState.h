#pragma once

#include <cstdint>

namespace zv::host {

// The sigIconState values the host sets on a signature field and the
// handler's status texts are chosen by.
enum SigIconState : std::int32_t {
    IconInvalid = 2,
    IconUnknown = 3,
    IconIdentityUnknown = 4,
    IconValid = 5,
    IconValidModified = 6,
    IconInvalidModified = 9,
    IconIdentityUnknownModified = 11,
};

}  // namespace zv::host
