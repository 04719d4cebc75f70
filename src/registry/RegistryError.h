#pragma once

#include <cstdint>
#include <string>

#include "zvlib/Error.h"
#include "zvlib/Export.h"

namespace zv::registry {

// A failed registry operation, carrying the Windows system error code that
// callers turn into their own results (registry/RegistryTypes.h, error::).
class ZV_EXPORT RegistryError : public zv::Error {
public:
    RegistryError(std::uint32_t code, const std::string& message);
};

}  // namespace zv::registry
