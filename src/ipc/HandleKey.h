#pragma once

#include <cstdint>

namespace zv::ipc {

// Objects that live in the broker cross the wire as 32-bit keys of its
// handle table (a pointer of the 64-bit broker does not fit the wire's word).
// Key 0 stands for a null handle. The broker never gives out this key, so a
// value the plug-in cannot express in 32 bits is sent as it and is refused.
inline constexpr std::uint32_t kInvalidHandleKey = 0xFFFFFFFF;

// The plug-in's side: the handles it holds are the broker's keys.
inline std::uint32_t handleKey(const void* handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    return value < kInvalidHandleKey ? static_cast<std::uint32_t>(value) : kInvalidHandleKey;
}

template <typename T>
T* fromKey(std::uint32_t key) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(key));
}

}  // namespace zv::ipc
