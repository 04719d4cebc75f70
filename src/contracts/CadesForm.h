#pragma once

#include <cstdint>

namespace zv::host {

// The CAdES forms the signing and verification scripts pass through to the
// signature handler ("cadesType") and that a validation reports back. The
// numbers are the handler's; the host only compares and forwards them.
enum CadesForm : std::int32_t {
    CadesFormNone = -1,  // not reported
    CadesFormBes = 1,
    CadesFormT = 5,
    CadesFormXLongType1 = 93,
};

}  // namespace zv::host
