#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/WireFormat.h"

namespace zv::ipc {

// One received value. Fixed kinds (tags 1..10) carry `word`; 8-bit strings
// and byte arrays carry `bytes`; wide strings carry `text`.
struct Value {
    Tag tag = Tag::ULong;
    std::uint32_t word = 0;
    std::vector<std::uint8_t> bytes;
    std::u16string text;

    bool isNull() const { return isNullTag(tag); }
    std::string_view narrow() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

    friend bool operator==(const Value&, const Value&) = default;
};

}  // namespace zv::ipc
