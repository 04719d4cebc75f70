#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "zvlib/Export.h"

namespace zv {

// The base of the product's exceptions. A failure carries the result code the
// boundaries report for it (Windows-numbered, zvlib/WinError.h; 0 when the
// class has none of its own and the boundary's generic failure applies),
// optionally a message code of the catalogue (contracts/MessageCodes.h; 0 =
// none) and the errno that caused it (0 = none), and a text for logs and
// tools.
class ZV_EXPORT Error : public std::runtime_error {
public:
    explicit Error(std::uint32_t code, const std::string& what, std::int32_t messageCode = 0, int systemError = 0);
    Error(const Error&) = default;
    Error& operator=(const Error&) = default;
    ~Error() override;

    std::uint32_t code() const noexcept { return code_; }
    std::int32_t messageCode() const noexcept { return messageCode_; }
    int systemError() const noexcept { return systemError_; }

private:
    std::uint32_t code_;
    std::int32_t messageCode_;
    int systemError_;
};

}  // namespace zv
