#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zv::plugin {

// The plug-in's message: thrown inside the handler's operations, caught at
// the boundary towards the host, and shown as a host alert or handed to the
// script that started the operation.
class CAlertNote {
public:
    CAlertNote() = default;
    explicit CAlertNote(std::u16string text, std::optional<std::size_t> detail = std::nullopt,
                        std::uint32_t systemError = 0)
        : text_(std::move(text)), detail_(detail), iconKind_(text_.empty() ? 0 : 1), systemError_(systemError) {}

    const std::u16string& text() const { return text_; }
    // Where the system's description of the error begins in text, if any.
    std::optional<std::size_t> detail() const { return detail_; }
    std::int32_t iconKind() const { return iconKind_; }
    // The system error the note was made with (a Windows code), 0 for none;
    // a script that started the operation receives it as ErrorInfo.Code.
    std::uint32_t systemError() const { return systemError_; }

private:
    std::u16string text_;
    std::optional<std::size_t> detail_;
    std::int32_t iconKind_ = 0;
    std::uint32_t systemError_ = 0;
};

}  // namespace zv::plugin
