#pragma once

#include <cstdint>
#include <string>

#include "zvlib/Error.h"
#include "zvlib/Export.h"

namespace zv::pki {

// A failure of the certificate store or key layer, carrying the Windows-style
// code (Zarvena::win) the core reports for it and a text for logs and tools.
// The text never contains a PIN.
class ZV_EXPORT PkiError : public zv::Error {
public:
    PkiError(std::uint32_t code, const std::string& what) : zv::Error(code, what) {}
};

}  // namespace zv::pki
