#pragma once

#include "contracts/PdfCore.h"

namespace zv::core {

// The one implementation of IPdfCore. It holds no data: everything that
// outlives a call lives in the caller's contexts and handles, the settings
// or the language index.
class PdfCoreImpl final : public IPdfCore {
public:
#define ZV_CORE_OVERRIDE(name, id, kind, result, params, ...) result name params override;
    ZV_CORE_OPERATIONS(ZV_CORE_OVERRIDE)
#undef ZV_CORE_OVERRIDE
};

}  // namespace zv::core
