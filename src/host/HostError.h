#pragma once

#include <cstdint>
#include <string>

#include "zvlib/Error.h"
#include "zvlib/Export.h"
#include "zvlib/TextCodec.h"

namespace zv::host {

// A failure of the host, with a Windows-numbered code (zvlib/WinError.h) for
// the boundaries that report codes (automation, exit statuses) and a text
// that says what went wrong for people.
class ZV_EXPORT HostError : public zv::Error {
public:
    HostError(std::uint32_t code, const std::string& message) : zv::Error(code, message) {}
    // A text for people in the host's language (HostLanguage).
    HostError(std::uint32_t code, const std::u16string& message)
        : zv::Error(code, Zarvena::text::utf16ToUtf8(message)) {}
};

}  // namespace zv::host
