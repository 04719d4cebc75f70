#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "zvlib/Export.h"

namespace zv::registry {

// A failed registry operation, carrying the Windows system error code that
// callers turn into their own results (registry/RegistryTypes.h, error::).
class ZV_EXPORT RegistryError : public std::runtime_error {
public:
    RegistryError(std::uint32_t code, const std::string& message);

    std::uint32_t code() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

}  // namespace zv::registry
