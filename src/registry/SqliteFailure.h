#pragma once

#include <stdexcept>
#include <string>

namespace zv::registry {

// A failed SQLite call inside the store; the hive turns it into a
// RegistryError with the matching Windows code.
class SqliteFailure : public std::runtime_error {
public:
    SqliteFailure(int resultCode, int systemErrno, const std::string& message)
        : std::runtime_error(message), resultCode_(resultCode), systemErrno_(systemErrno) {}

    // The extended result code and the errno of the last failed system call.
    int resultCode() const noexcept { return resultCode_; }
    int systemErrno() const noexcept { return systemErrno_; }

private:
    int resultCode_;
    int systemErrno_;
};

}  // namespace zv::registry
