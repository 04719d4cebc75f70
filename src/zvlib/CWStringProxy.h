#pragma once

#include <string>

#include "zvlib/Export.h"

namespace Zarvena {

// Wide (UTF-16) text holder owned by the caller. The core assigns to it.
class ZV_EXPORT CWStringProxy {
public:
    CWStringProxy() = default;
    CWStringProxy(const char16_t* text) : text_(text != nullptr ? text : u"") {}  // NOLINT: implicit like a C string
    CWStringProxy(const char16_t* text, std::size_t length)
        : text_(text != nullptr ? std::u16string(text, length) : std::u16string()) {}
    explicit CWStringProxy(std::u16string text) : text_(std::move(text)) {}

    CWStringProxy& operator=(const char16_t* text) {
        text_ = text != nullptr ? text : u"";
        return *this;
    }
    CWStringProxy& operator=(std::u16string text) {
        text_ = std::move(text);
        return *this;
    }

    const char16_t* c_str() const { return text_.c_str(); }
    std::size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    const std::u16string& str() const { return text_; }

    friend bool operator==(const CWStringProxy&, const CWStringProxy&) = default;

private:
    std::u16string text_;
};

}  // namespace Zarvena
