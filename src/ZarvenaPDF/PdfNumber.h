#pragma once

#include <string>

namespace zv::plugin {

// A number with four decimals ("%.4f"), always with a full stop, whatever
// the process's locale: content streams must not see a decimal comma.
std::string fixed4(double value);

}  // namespace zv::plugin
