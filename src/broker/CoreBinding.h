#pragma once

#include "contracts/PdfCore.h"

namespace zv::broker {

// The signature core, bound through the installation lookup at the first
// call; null when the library or its export cannot be bound (the lookup has
// then told the user).
core::IPdfCore* bindCore();

}  // namespace zv::broker
