#pragma once

#include <cstdint>
#include <string>

#include "zvlib/Error.h"
#include "zvlib/Export.h"

namespace zv::pki::tsp {

// A time-stamp client failure; code() is one of the TSP_E_* codes (facility 528).
class ZV_EXPORT TspError : public zv::Error {
public:
    TspError(std::uint32_t code, const std::string& message) : zv::Error(code, message) {}
};

}  // namespace zv::pki::tsp
