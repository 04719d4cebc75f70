#pragma once

#include <cstdint>

#include "zvlib/Export.h"

// The calling thread's last error, as the core's result codes report it.
namespace Zarvena {

ZV_EXPORT std::uint32_t getLastError();
ZV_EXPORT void setLastError(std::uint32_t code);

}  // namespace Zarvena
