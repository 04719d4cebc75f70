#pragma once

#include "contracts/PdfCore.h"

namespace zv::plugin {

// The core's interface object from libzvpdfcore.so, bound lazily through the
// installation lookup at the first call. Throws zv::common::BindError when
// the library or its export cannot be bound.
zv::core::IPdfCore* bindCore();

}  // namespace zv::plugin
