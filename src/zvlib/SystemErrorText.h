#pragma once

#include <cstdint>
#include <string>

#include "zvlib/Export.h"

namespace Zarvena {

// The description of a system error code: a Win32 error (also in its
// 0x8007xxxx HRESULT form), an HRESULT, a cryptographic, trust, smart-card or
// internet-transfer error, or a time-stamp or OCSP client error (facilities
// 528 and 529). The same in every language. A code without a description
// gives "Unknown error code (0x%08X)". Never ends with a line break.
ZV_EXPORT std::u16string systemErrorText(std::uint32_t code);

}  // namespace Zarvena
