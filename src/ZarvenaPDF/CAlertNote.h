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
    explicit CAlertNote(std::u16string text, std::optional<std::size_t> detail = std::nullopt)
        : text_(std::move(text)), detail_(detail), iconKind_(text_.empty() ? 0 : 1) {}

    const std::u16string& text() const { return text_; }
    // Where the system's description of the error begins in text, if any.
    std::optional<std::size_t> detail() const { return detail_; }
    std::int32_t iconKind() const { return iconKind_; }

private:
    std::u16string text_;
    std::optional<std::size_t> detail_;
    std::int32_t iconKind_ = 0;
};

}  // namespace zv::plugin
