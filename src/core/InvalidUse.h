#pragma once

#include <cstdint>

#include "contracts/MessageCodes.h"
#include "zvlib/LastError.h"
#include "zvlib/WinError.h"

namespace zv::core {

// Invalid use of an operation (a null argument, a context in the wrong
// state): message code 120 with NTE_INVALID_PARAMETER, also left as the
// thread's last error.
inline std::uint32_t invalidUse(std::int32_t* messageCode) {
    if (messageCode != nullptr) *messageCode = MsgInvalidParameter;
    Zarvena::setLastError(Zarvena::win::NTE_INVALID_PARAMETER);
    return Zarvena::win::NTE_INVALID_PARAMETER;
}

}  // namespace zv::core
