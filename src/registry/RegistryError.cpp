/*
 * Forwards the Windows code and message to zv::Error unchanged.
 */
#include "registry/RegistryError.h"

namespace zv::registry {

RegistryError::RegistryError(std::uint32_t code, const std::string& message) : zv::Error(code, message) {}

}  // namespace zv::registry
