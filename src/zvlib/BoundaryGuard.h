#pragma once

#include <cstdint>
#include <exception>
#include <new>

#include "zvlib/Error.h"
#include "zvlib/WinError.h"

namespace zv {

// What escaped a call at a boundary, and the code it stands for.
enum class FailureKind {
    Known,        // an exception of the boundary's own error class, with its code
    OutOfMemory,  // std::bad_alloc
    Other,        // anything else, or a known error without a code of its own
};

struct BoundaryFailure {
    FailureKind kind;
    std::uint32_t code;
};

// For a boundary that reports no error class by its own code: every
// exception but std::bad_alloc is Other there.
struct NoErrorClass {
    std::uint32_t code() const noexcept { return 0; }
};

// The codes a boundary reports for what carries no code of its own.
struct BoundaryCodes {
    std::uint32_t outOfMemory = Zarvena::win::E_OUTOFMEMORY;
    std::uint32_t other = Zarvena::win::E_FAIL;
};

// Runs `body` and lets no exception out: what escapes it is handed, as a
// BoundaryFailure, to `onFailure`, whose answer is the call's result (set the
// last error, fill a message code, answer a failure value). `Known` is the
// error class whose own code the boundary reports; a Known with code 0 and
// every other exception count as Other.
template <typename Known = Error, typename Body, typename OnFailure>
auto guardBoundary(Body&& body, OnFailure&& onFailure, BoundaryCodes codes = {}) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const Known& e) {
        if (e.code() != 0) return onFailure(BoundaryFailure{FailureKind::Known, e.code()});
        return onFailure(BoundaryFailure{FailureKind::Other, codes.other});
    } catch (const std::bad_alloc&) {
        return onFailure(BoundaryFailure{FailureKind::OutOfMemory, codes.outOfMemory});
    } catch (...) {
        return onFailure(BoundaryFailure{FailureKind::Other, codes.other});
    }
}

// The same for a boundary that answers one value, converted as its own
// result, for every failure.
template <typename R, typename Body>
R guardOr(R failure, Body&& body) noexcept {
    return guardBoundary([&]() -> R { return body(); }, [&](const BoundaryFailure&) -> R { return failure; });
}

}  // namespace zv
