#pragma once

#include <ostream>
#include <string>

namespace zv::util {

// The logo of a statutory stamp must be a JPEG file: it can be opened and
// starts with FF D8 FF. Otherwise prints the reason on `err` and answers
// false.
bool checkLogo(const std::string& path, std::ostream& err);

}  // namespace zv::util
