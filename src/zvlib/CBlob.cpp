/*
 * Fills and extends the byte vector behind CBlob. A null pointer or a zero length empties the blob
 * on assign and leaves it unchanged on append.
 */
#include "zvlib/CBlob.h"

namespace Zarvena {

// Same null or zero rule as assign: CBlob(nullptr, 5) is empty.
CBlob::CBlob(const void* data, std::size_t length) { assign(data, length); }

CBlob& CBlob::operator+=(const CBlob& other) {
    // Self-append must copy first: insert from our own range would invalidate it.
    if (&other == this) {
        const std::vector<std::uint8_t> copy = bytes_;
        bytes_.insert(bytes_.end(), copy.begin(), copy.end());
        return *this;
    }
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
}

CBlob& CBlob::append(const void* data, std::size_t length) {
    if (data != nullptr && length != 0) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + length);
    }
    return *this;
}

void CBlob::assign(const void* data, std::size_t length) {
    // Either condition alone is enough, so assign(p, 0) clears whatever was held before.
    if (data == nullptr || length == 0) {
        bytes_.clear();
        return;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.assign(p, p + length);
}

}  // namespace Zarvena
