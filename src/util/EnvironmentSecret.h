#pragma once

#include "zvlib/EnvironmentSecret.h"

namespace zv::util {

using zv::takeEnvironmentSecret;

}  // namespace zv::util
