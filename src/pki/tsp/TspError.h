#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "zvlib/Export.h"

namespace zv::pki::tsp {

// A time-stamp client failure; code() is one of the TSP_E_* codes (facility 528).
class ZV_EXPORT TspError : public std::runtime_error {
public:
    TspError(std::uint32_t code, const std::string& message) : std::runtime_error(message), code_(code) {}
    std::uint32_t code() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

}  // namespace zv::pki::tsp
