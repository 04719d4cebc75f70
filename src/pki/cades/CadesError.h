#pragma once

#include <cstdint>
#include <string>

#include "zvlib/Error.h"
#include "zvlib/Export.h"

namespace zv::pki::cades {

// A failure of the CAdES layer, with the Windows-style code the core reports
// as the system error (NTE_*, CRYPT_E_*, or a time-stamp client TSP_E_* code).
class ZV_EXPORT CadesError : public zv::Error {
public:
    CadesError(std::uint32_t code, const std::string& message) : zv::Error(code, message) {}
};

}  // namespace zv::pki::cades
