#pragma once

#include <cstdint>

// The CAdES forms of a signature, as the core makes and reports them.
namespace zv::core {

enum CadesType : std::int32_t {
    CadesNone = -1,  // not reported
    CadesBes = 1,
    CadesT = 5,
    CadesXLongType1 = 93,
};

}  // namespace zv::core

// The same forms as the host's scripts pass them through to the signature
// handler ("cadesType") and a validation reports them back: the host only
// compares and forwards the handler's numbers.
namespace zv::host {

using CadesForm = core::CadesType;
inline constexpr CadesForm CadesFormNone = core::CadesNone;
inline constexpr CadesForm CadesFormBes = core::CadesBes;
inline constexpr CadesForm CadesFormT = core::CadesT;
inline constexpr CadesForm CadesFormXLongType1 = core::CadesXLongType1;

}  // namespace zv::host
