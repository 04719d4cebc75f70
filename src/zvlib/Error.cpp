#include "zvlib/Error.h"

namespace zv {

Error::Error(std::uint32_t code, const std::string& what, std::int32_t messageCode, int systemError)
    : std::runtime_error(what), code_(code), messageCode_(messageCode), systemError_(systemError) {}

// Out of line: the type's identity lives in zvlib, so an Error thrown in one
// library is caught as one in another.
Error::~Error() = default;

}  // namespace zv
