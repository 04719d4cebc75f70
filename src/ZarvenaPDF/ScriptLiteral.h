#pragma once

#include <string>
#include <string_view>

namespace zv::plugin {

// Windows-1251 text as the body of a double-quoted JavaScript string
// literal: backslash, quotes and control characters escaped, so that no text
// can end the literal or add a statement to the script line it goes into.
std::string scriptStringBody(std::string_view text);

}  // namespace zv::plugin
