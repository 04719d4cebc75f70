/*
 * Drives zv::guardBoundary and zv::guardOr with bodies that throw assorted values, then checks
 * what comes out. guardBoundary runs a body. When something escapes, it sorts the throw into a
 * BoundaryFailure holding a kind and a code, hands that to a handler, and returns whatever the
 * handler returns. The optional codes argument supplies the out-of-memory code and the catch-all
 * code. guardOr returns its fallback value in place of any throw.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "zvlib/BoundaryGuard.h"
#include "zvlib/Error.h"
#include "zvlib/WinError.h"

namespace win = Zarvena::win;
using zv::BoundaryFailure;
using zv::FailureKind;

namespace {

class LayerError : public zv::Error {
public:
    LayerError(std::uint32_t code, const std::string& what) : zv::Error(code, what) {}
};

class OtherLayerError : public zv::Error {
public:
    explicit OtherLayerError(std::uint32_t code) : zv::Error(code, "other layer") {}
};

struct Case {
    const char* name;
    std::function<void()> fail;
    FailureKind kind;
    std::uint32_t code;
};

}  // namespace

TEST(BoundaryGuard, TurnsWhatEscapesIntoTheBoundarysCode) {
    const zv::BoundaryCodes codes{win::NTE_NO_MEMORY, win::NTE_FAIL};
    // A nonzero code carried by a zv::Error passes through as Known. A zero code counts as no code
    // and falls back to the catch-all, just like a standard exception or a thrown int.
    const Case cases[] = {
        {"error with a code", [] { throw LayerError(win::CRYPT_E_HASH_VALUE, "hash"); }, FailureKind::Known,
         win::CRYPT_E_HASH_VALUE},
        {"error without a code", [] { throw LayerError(0, "none"); }, FailureKind::Other, win::NTE_FAIL},
        {"out of memory", [] { throw std::bad_alloc(); }, FailureKind::OutOfMemory, win::NTE_NO_MEMORY},
        {"standard exception", [] { throw std::runtime_error("plain"); }, FailureKind::Other, win::NTE_FAIL},
        {"unknown value", [] { throw 42; }, FailureKind::Other, win::NTE_FAIL},
    };
    for (const Case& c : cases) {
        // Starting at Known means a case that expects Other or OutOfMemory fails if the handler
        // never records anything.
        BoundaryFailure seen{FailureKind::Known, 0};
        const std::uint32_t result = zv::guardBoundary(
            [&]() -> std::uint32_t {
                c.fail();
                return 0;
            },
            [&](const BoundaryFailure& failure) {
                seen = failure;
                return failure.code;
            },
            codes);
        EXPECT_EQ(result, c.code) << c.name;
        EXPECT_EQ(seen.kind, c.kind) << c.name;
    }
}

TEST(BoundaryGuard, ReportsOnlyTheChosenClassByItsCode) {
    const auto run = [](const std::function<void()>& fail) {
        // With LayerError as the chosen class and no codes argument, other zv::Error classes lose
        // their code and the defaults E_OUTOFMEMORY and E_FAIL apply. A body that does not throw
        // returns its own value.
        return zv::guardBoundary<LayerError>(
            [&]() -> std::uint32_t {
                fail();
                return 0;
            },
            [](const BoundaryFailure& failure) { return failure.code; });
    };
    EXPECT_EQ(run([] { throw LayerError(win::NTE_BAD_KEYSET, "keyset"); }), win::NTE_BAD_KEYSET);
    EXPECT_EQ(run([] { throw OtherLayerError(win::CRYPT_E_REVOKED); }), win::E_FAIL);
    EXPECT_EQ(run([] { throw std::bad_alloc(); }), win::E_OUTOFMEMORY);
    EXPECT_EQ(run([] {}), 0u);
}

TEST(BoundaryGuard, FailureValueBoundaries) {
    EXPECT_EQ(zv::guardOr(-1, [] { return 7; }), 7);
    EXPECT_EQ(zv::guardOr(-1, []() -> int { throw LayerError(win::E_FAIL, "x"); }), -1);
    EXPECT_EQ(zv::guardOr<const char*>(nullptr, []() -> const char* { throw std::bad_alloc(); }), nullptr);
}
