#pragma once

#include <string>

#include "zvlib/Error.h"

namespace zv::registry {

// A failed SQLite call inside the store; the hive turns it into a
// RegistryError with the matching Windows code, so it carries none itself.
class SqliteFailure : public zv::Error {
public:
    SqliteFailure(int resultCode, int systemErrno, const std::string& message)
        : zv::Error(0, message, 0, systemErrno), resultCode_(resultCode) {}

    // The extended result code and the errno of the last failed system call.
    int resultCode() const noexcept { return resultCode_; }
    int systemErrno() const noexcept { return systemError(); }

private:
    int resultCode_;
};

}  // namespace zv::registry
