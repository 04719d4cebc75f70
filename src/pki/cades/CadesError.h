#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "zvlib/Export.h"

namespace zv::pki::cades {

// A failure of the CAdES layer, with the Windows-style code the core reports
// as the system error (NTE_*, CRYPT_E_*, or a time-stamp client TSP_E_* code).
class ZV_EXPORT CadesError : public std::runtime_error {
public:
    CadesError(std::uint32_t code, const std::string& message) : std::runtime_error(message), code_(code) {}
    std::uint32_t code() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

}  // namespace zv::pki::cades
