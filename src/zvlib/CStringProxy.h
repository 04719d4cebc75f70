#pragma once

#include <string>

#include "zvlib/Export.h"

namespace Zarvena {

// Narrow text holder owned by the caller. The core assigns to it.
class ZV_EXPORT CStringProxy {
public:
    CStringProxy() = default;
    CStringProxy(const char* text) : text_(text != nullptr ? text : "") {}  // NOLINT: implicit like a C string
    CStringProxy(const char* text, std::size_t length)
        : text_(text != nullptr ? std::string(text, length) : std::string()) {}
    explicit CStringProxy(std::string text) : text_(std::move(text)) {}

    CStringProxy& operator=(const char* text) {
        text_ = text != nullptr ? text : "";
        return *this;
    }
    CStringProxy& operator=(std::string text) {
        text_ = std::move(text);
        return *this;
    }

    const char* c_str() const { return text_.c_str(); }
    std::size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    const std::string& str() const { return text_; }

    friend bool operator==(const CStringProxy&, const CStringProxy&) = default;

private:
    std::string text_;
};

}  // namespace Zarvena
