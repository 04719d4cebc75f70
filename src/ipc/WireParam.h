#pragma once

// How each C++ parameter type of the core's operations travels between the
// plug-in's proxy and the broker, for the operations the generic layer
// carries (every kind but Custom in CoreOperations.h). One `WireParam<T>`
// per type states:
//
//   direction, slot   input or output, and the slot it takes in the request
//                     or the reply
//   width             the C++ parameters it stands for: 2 for a byte pointer
//                     and the length after it, else 1
//   Held              what the broker holds for it during the call
// an input:
//   send(value)               the proxy's request argument
//   receive(value, handles)   the broker's Held; nullopt (a handle the broker
//                             did not give out) refuses the call
//   pass(held)                what the core gets
// an output (the broker's Held starts value-initialised):
//   pass(held)                the pointer the core fills
//   reply(held, handles)      the broker's reply argument
//   read(value, out)          the proxy's copy to the caller, skipped for a
//                             null `out`; false when the value is not one
//
// `handles` is the broker's HandleTable; the proxy never needs it. A type
// without a WireParam<T> here cannot be carried: give it one, or make the
// operation Custom.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "contracts/PdfCore.h"
#include "ipc/Argument.h"
#include "ipc/HandleKey.h"
#include "ipc/Slot.h"
#include "ipc/Value.h"

namespace zv::ipc {

// ---- Conversions the generic layer and the hand-written operations share.

inline constexpr std::uint8_t kEmptyBuffer[1] = {0};

// A received byte array as pointer and count: an empty array is a pointer to
// an empty buffer, the null value a null pointer.
struct ReceivedBytes {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};
inline ReceivedBytes bytesOf(const Value& value) {
    if (value.isNull()) return {};
    return {value.bytes.empty() ? kEmptyBuffer : value.bytes.data(), static_cast<std::uint32_t>(value.bytes.size())};
}

inline Zarvena::CStringProxy narrowProxy(const Value& value) {
    return value.isNull() ? Zarvena::CStringProxy(nullptr) : Zarvena::CStringProxy(std::string(value.narrow()));
}
inline Zarvena::CWStringProxy wideProxy(const Value& value) {
    return value.isNull() ? Zarvena::CWStringProxy(nullptr) : Zarvena::CWStringProxy(value.text);
}

inline bool flagOf(const Value& value) { return value.word == 1; }
inline std::int32_t signedWord(const Value& value) { return static_cast<std::int32_t>(value.word); }
inline Argument signedNumber(std::int32_t value) { return Argument::number(static_cast<std::uint32_t>(value)); }

// An empty blob travels as the null value.
inline Argument blobArgument(const Zarvena::CBlob& blob) {
    return blob.empty() ? Argument::bytes(nullptr, 0) : Argument::bytes(blob.pbData(), blob.cbData());
}
inline Argument wideArgument(const Zarvena::CWStringProxy& text) {
    return Argument::wide(std::u16string_view(text.str()));
}

// ---- The parameter types.

enum class Direction { In, Out };

template <typename T>
struct WireParam;

struct InParam {
    static constexpr Direction direction = Direction::In;
    static constexpr std::size_t width = 1;
};
struct OutParam {
    static constexpr Direction direction = Direction::Out;
    static constexpr std::size_t width = 1;
};

template <>
struct WireParam<std::uint32_t> : InParam {
    static constexpr Slot slot = slot::Number;
    using Held = std::uint32_t;
    static Argument send(std::uint32_t value) { return Argument::number(value); }
    template <typename Handles>
    static std::optional<Held> receive(const Value& value, Handles&) {
        return value.word;
    }
    static std::uint32_t pass(Held held) { return held; }
};

template <>
struct WireParam<std::int32_t> : InParam {
    static constexpr Slot slot = slot::Number;
    using Held = std::int32_t;
    static Argument send(std::int32_t value) { return signedNumber(value); }
    template <typename Handles>
    static std::optional<Held> receive(const Value& value, Handles&) {
        return signedWord(value);
    }
    static std::int32_t pass(Held held) { return held; }
};

// A yes/no flag: only 1 counts as yes on the broker's side.
template <>
struct WireParam<std::uint8_t> : InParam {
    static constexpr Slot slot = slot::Number;
    using Held = std::uint8_t;
    static Argument send(std::uint8_t value) { return Argument::flag(value != 0); }
    template <typename Handles>
    static std::optional<Held> receive(const Value& value, Handles&) {
        return std::uint8_t{flagOf(value) ? std::uint8_t{1} : std::uint8_t{0}};
    }
    static std::uint8_t pass(Held held) { return held; }
};

// A C string; null travels as the null value.
template <>
struct WireParam<const char*> : InParam {
    static constexpr Slot slot = slot::StringOrNull;
    using Held = std::optional<std::string>;
    static Argument send(const char* text) { return Argument::string(text); }
    template <typename Handles>
    static std::optional<Held> receive(const Value& value, Handles&) {
        if (value.isNull()) return std::optional<Held>(std::in_place);
        return std::optional<Held>(std::in_place, std::string(value.narrow()));
    }
    static const char* pass(const Held& held) { return held ? held->c_str() : nullptr; }
};

// The proxy always sends the text; the broker takes the null value as empty.
template <>
struct WireParam<Zarvena::CStringProxy> : InParam {
    static constexpr Slot slot = slot::StringOrNull;
    using Held = Zarvena::CStringProxy;
    static Argument send(const Zarvena::CStringProxy& text) { return Argument::string(std::string_view(text.str())); }
    template <typename Handles>
    static std::optional<Held> receive(const Value& value, Handles&) {
        return narrowProxy(value);
    }
    static Zarvena::CStringProxy pass(const Held& held) { return held; }
};

// Bytes and their count, the parameter after the pointer.
template <>
struct WireParam<const std::uint8_t*> : InParam {
    static constexpr std::size_t width = 2;
    static constexpr Slot slot = slot::BytesOrNull;
    using Held = ReceivedBytes;
    static Argument send(const std::uint8_t* data, std::uint32_t length) { return Argument::bytes(data, length); }
    template <typename Handles>
    static std::optional<Held> receive(const Value& value, Handles&) {
        return bytesOf(value);
    }
    static std::tuple<const std::uint8_t*, std::uint32_t> pass(const Held& held) { return {held.data, held.size}; }
};

// An object living in the broker, named by its key. Only keys the broker
// gave out for this kind of object reach the core.
template <typename T>
struct HandleIn : InParam {
    static constexpr Slot slot = slot::Handle;
    using Held = T*;
    static Argument send(const T* handle) { return Argument::handle(handleKey(handle)); }
    template <typename Handles>
    static std::optional<Held> receive(const Value& value, Handles& handles) {
        return handles.template find<T>(value.word);
    }
    // For Release: the key is spent.
    template <typename Handles>
    static std::optional<Held> take(const Value& value, Handles& handles) {
        return handles.template take<T>(value.word);
    }
    static T* pass(Held held) { return held; }
};
template <>
struct WireParam<core::SignContext*> : HandleIn<core::SignContext> {};
template <>
struct WireParam<core::VerifyContext*> : HandleIn<core::VerifyContext> {};
template <>
struct WireParam<core::CertificateHandle> : HandleIn<ZvCertificate> {};
template <>
struct WireParam<core::StoreHandle> : HandleIn<ZvCertStore> {};

template <>
struct WireParam<std::uint32_t*> : OutParam {
    static constexpr Slot slot = slot::Number;
    using Held = std::uint32_t;
    static std::uint32_t* pass(Held& held) { return &held; }
    template <typename Handles>
    static Argument reply(Held& held, Handles&) {
        return Argument::number(held);
    }
    static bool read(const Value& value, std::uint32_t* out) {
        if (out != nullptr) *out = value.word;
        return true;
    }
};

template <>
struct WireParam<std::int32_t*> : OutParam {
    static constexpr Slot slot = slot::Number;
    using Held = std::int32_t;
    static std::int32_t* pass(Held& held) { return &held; }
    template <typename Handles>
    static Argument reply(Held& held, Handles&) {
        return signedNumber(held);
    }
    static bool read(const Value& value, std::int32_t* out) {
        if (out != nullptr) *out = signedWord(value);
        return true;
    }
};

// An object the core hands out: it gets a fresh key of the broker's.
template <typename T>
struct HandleOut : OutParam {
    static constexpr Slot slot = slot::Handle;
    using Held = T*;
    static T** pass(Held& held) { return &held; }
    template <typename Handles>
    static Argument reply(Held& held, Handles& handles) {
        return Argument::handle(handles.add(held));
    }
    static bool read(const Value& value, T** out) {
        if (out != nullptr) *out = fromKey<T>(value.word);
        return true;
    }
};
template <>
struct WireParam<core::SignContext**> : HandleOut<core::SignContext> {};
template <>
struct WireParam<core::VerifyContext**> : HandleOut<core::VerifyContext> {};

template <>
struct WireParam<Zarvena::CWStringProxy*> : OutParam {
    static constexpr Slot slot = slot::Wide;
    using Held = Zarvena::CWStringProxy;
    static Held* pass(Held& held) { return &held; }
    template <typename Handles>
    static Argument reply(Held& held, Handles&) {
        return wideArgument(held);
    }
    static bool read(const Value& value, Held* out) {
        if (out != nullptr) *out = value.text;
        return true;
    }
};

// 8-bit text travels with its terminating zero. An empty text leaves the
// caller's as it was, as the core does.
template <>
struct WireParam<Zarvena::CStringProxy*> : OutParam {
    static constexpr Slot slot = slot::Bytes;
    using Held = Zarvena::CStringProxy;
    static Held* pass(Held& held) { return &held; }
    template <typename Handles>
    static Argument reply(Held& held, Handles&) {
        return Argument::bytes(held.c_str(), held.length() + 1);
    }
    static bool read(const Value& value, Held* out) {
        const std::string_view bytes = value.narrow();
        const std::string text(bytes.substr(0, bytes.find('\0')));
        if (out != nullptr && !text.empty()) *out = text;
        return true;
    }
};

// No bytes (the null value) leave the caller's blob as the core left it.
template <>
struct WireParam<Zarvena::CBlob*> : OutParam {
    static constexpr Slot slot = slot::BytesOrNull;
    using Held = Zarvena::CBlob;
    static Held* pass(Held& held) { return &held; }
    template <typename Handles>
    static Argument reply(Held& held, Handles&) {
        return blobArgument(held);
    }
    static bool read(const Value& value, Held* out) {
        if (out != nullptr && !value.isNull()) out->assign(value.bytes.data(), value.bytes.size());
        return true;
    }
};

// The four verdict numbers as one 16-byte record; anything else is not one.
template <>
struct WireParam<core::VerifyResult*> : OutParam {
    static constexpr Slot slot = slot::Bytes;
    struct Held {
        core::VerifyResult result{};
        std::array<std::uint8_t, 16> record{};
    };
    static core::VerifyResult* pass(Held& held) { return &held.result; }
    template <typename Handles>
    static Argument reply(Held& held, Handles&) {
        storeWord(held.record.data(), static_cast<std::uint32_t>(held.result.DigestValidity));
        storeWord(held.record.data() + 4, static_cast<std::uint32_t>(held.result.TrustFlags));
        storeWord(held.record.data() + 8, static_cast<std::uint32_t>(held.result.SignatureValidity));
        storeWord(held.record.data() + 12, static_cast<std::uint32_t>(held.result.IdentityStatus));
        return Argument::bytes(std::span<const std::uint8_t>(held.record));
    }
    static bool read(const Value& value, core::VerifyResult* out) {
        const std::vector<std::uint8_t>& record = value.bytes;
        if (record.size() != 16) return false;
        if (out != nullptr) {
            out->DigestValidity = static_cast<std::int32_t>(loadWord(record.data()));
            out->TrustFlags = static_cast<std::int32_t>(loadWord(record.data() + 4));
            out->SignatureValidity = static_cast<std::int32_t>(loadWord(record.data() + 8));
            out->IdentityStatus = static_cast<std::int32_t>(loadWord(record.data() + 12));
        }
        return true;
    }
};

}  // namespace zv::ipc
