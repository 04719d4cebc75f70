#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ipc/WireFormat.h"

namespace zv::ipc {

// One value to send. It only points at the caller's data, which must outlive
// the send: the encoder copies it straight into the message buffer.
struct Argument {
    Tag tag = Tag::ULong;
    std::uint32_t word = 0;      // fixed kinds
    const void* data = nullptr;  // String, Bytes: bytes; WideString: UTF-16 units
    std::size_t length = 0;      // bytes, or UTF-16 units for WideString

    static Argument fixed(Tag tag, std::uint32_t word) { return {tag, word, nullptr, 0}; }
    static Argument number(std::uint32_t value) { return fixed(Tag::ULong, value); }
    static Argument handle(std::uint32_t value) { return fixed(Tag::Handle, value); }
    static Argument integer(std::uint32_t value) { return fixed(Tag::Integer, value); }
    static Argument flag(bool value) { return number(value ? 1 : 0); }
    // An operation without input sends this one ignored value.
    static Argument placeholder() { return number(0); }

    // A null pointer gives the null tag; a non-null pointer with length 0 an
    // empty value.
    static Argument bytes(const void* data, std::size_t length) {
        return data == nullptr ? fixed(Tag::NullBytes, kNullWord) : Argument{Tag::Bytes, 0, data, length};
    }
    // Never null: an empty span is an empty array.
    static Argument bytes(std::span<const std::uint8_t> data) {
        return Argument{Tag::Bytes, 0, data.data(), data.size()};
    }
    static Argument string(const char* text) {
        return text == nullptr ? fixed(Tag::NullString, kNullWord) : string(std::string_view(text));
    }
    static Argument string(std::string_view text) { return Argument{Tag::String, 0, text.data(), text.size()}; }
    static Argument wide(const char16_t* text) {
        return text == nullptr ? fixed(Tag::NullWideString, kNullWord) : wide(std::u16string_view(text));
    }
    static Argument wide(std::u16string_view text) { return Argument{Tag::WideString, 0, text.data(), text.size()}; }
};

}  // namespace zv::ipc
