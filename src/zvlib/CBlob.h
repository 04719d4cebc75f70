#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvlib/Export.h"

namespace Zarvena {

// Byte sequence owned by the caller; the core assigns to it or appends.
class ZV_EXPORT CBlob {
public:
    CBlob() = default;
    CBlob(const void* data, std::size_t length);

    CBlob& operator+=(const CBlob& other);
    CBlob& append(const void* data, std::size_t length);
    void assign(const void* data, std::size_t length);
    void clear() { bytes_.clear(); }

    // Null when empty, as callers test it.
    const std::uint8_t* pbData() const { return bytes_.empty() ? nullptr : bytes_.data(); }
    std::uint8_t* pbData() { return bytes_.empty() ? nullptr : bytes_.data(); }
    std::uint32_t cbData() const { return static_cast<std::uint32_t>(bytes_.size()); }
    bool empty() const { return bytes_.empty(); }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    friend bool operator==(const CBlob&, const CBlob&) = default;

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace Zarvena
