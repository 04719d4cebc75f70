#include "registry/RegistryError.h"

namespace zv::registry {

RegistryError::RegistryError(std::uint32_t code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

}  // namespace zv::registry
