#pragma once

#include <string>

#include "zvlib/Error.h"

namespace zv::common {

// A library or one of its symbols could not be bound at its first use. Each
// caller reports it in its own way: no code of its own.
class BindError : public zv::Error {
public:
    explicit BindError(const std::string& what) : zv::Error(0, what) {}
};

}  // namespace zv::common
