#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "contracts/PdfCore.h"

namespace zv::broker {

enum class HandleKind : std::uint8_t { VerifyContext, SignContext, Certificate, Store };

// The handles the broker has given out, by the 32-bit key the plug-in holds
// in their place. Every handle the core hands out gets a fresh key (never 0,
// never one still in use, never the invalid key), even when the core hands
// out the same object twice. A key that was never given out, or was freed,
// or names another kind of object, is unknown: it is never turned back into
// a pointer. Key 0 stands for a null handle.
class HandleTable {
public:
    // Key for a handle just received from the core; 0 for null.
    std::uint32_t add(HandleKind kind, void* pointer);
    // The handle of a key: null for 0, nullopt when unknown.
    std::optional<void*> find(HandleKind kind, std::uint32_t key) const;
    // As find, and a known key is forgotten.
    std::optional<void*> take(HandleKind kind, std::uint32_t key);

    std::size_t size() const { return entries_.size(); }

    struct Entry {
        HandleKind kind;
        void* pointer;
    };
    // Forgets every handle, handing them back in the order they were given out.
    std::vector<Entry> takeAll();

    template <typename T>
    std::uint32_t add(T* pointer) {
        return add(kindOf<T>(), pointer);
    }
    template <typename T>
    std::optional<T*> find(std::uint32_t key) const {
        return typed<T>(find(kindOf<T>(), key));
    }
    template <typename T>
    std::optional<T*> take(std::uint32_t key) {
        return typed<T>(take(kindOf<T>(), key));
    }

    template <typename T>
    static constexpr HandleKind kindOf() {
        if constexpr (std::is_same_v<T, core::VerifyContext>)
            return HandleKind::VerifyContext;
        else if constexpr (std::is_same_v<T, core::SignContext>)
            return HandleKind::SignContext;
        else if constexpr (std::is_same_v<T, ZvCertificate>)
            return HandleKind::Certificate;
        else {
            static_assert(std::is_same_v<T, ZvCertStore>);
            return HandleKind::Store;
        }
    }

private:
    template <typename T>
    static std::optional<T*> typed(std::optional<void*> pointer) {
        if (!pointer) return std::nullopt;
        return static_cast<T*>(*pointer);
    }

    struct Slot {
        Entry entry;
        std::uint64_t order;
    };
    std::unordered_map<std::uint32_t, Slot> entries_;
    std::uint32_t next_ = 1;
    std::uint64_t order_ = 0;
};

}  // namespace zv::broker
