#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zv::batch {

// An error code raised by the batch engine, its log or its host automation:
// a Win32 error number or an HRESULT (zvlib/WinError.h). The front ends turn
// it into their reports and exit statuses; the engine turns it into a log
// line when it ends one document.
class BatchError : public std::runtime_error {
public:
    explicit BatchError(std::uint32_t code, const std::string& what = "batch error")
        : std::runtime_error(what), code_(code) {}
    std::uint32_t code() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

}  // namespace zv::batch
