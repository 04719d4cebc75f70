#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "zvlib/Export.h"
#include "zvlib/TextCodec.h"

namespace zv::host {

// A failure of the host, with a Windows-numbered code (zvlib/WinError.h) for
// the boundaries that report codes (automation, exit statuses) and a text
// that says what went wrong for people.
class ZV_EXPORT HostError : public std::runtime_error {
public:
    HostError(std::uint32_t code, const std::string& message) : std::runtime_error(message), code_(code) {}
    // A text for people in the host's language (HostLanguage).
    HostError(std::uint32_t code, const std::u16string& message)
        : std::runtime_error(Zarvena::text::utf16ToUtf8(message)), code_(code) {}
    std::uint32_t code() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

}  // namespace zv::host
