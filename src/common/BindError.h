#pragma once

#include <stdexcept>

namespace zv::common {

// A library or one of its symbols could not be bound at its first use.
class BindError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zv::common
