#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "zvlib/Export.h"

namespace zv::pki {

// A failure of the certificate store or key layer, carrying the Windows-style
// code (Zarvena::win) the core reports for it and a text for logs and tools.
// The text never contains a PIN.
class ZV_EXPORT PkiError : public std::runtime_error {
public:
    PkiError(std::uint32_t code, const std::string& what) : std::runtime_error(what), code_(code) {}
    std::uint32_t code() const { return code_; }

private:
    std::uint32_t code_;
};

}  // namespace zv::pki
