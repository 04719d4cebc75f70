/*
 * Checks that GetPdfCoreInterface needs no setup and returns the same object on each call, and
 * that sign and verify calls given a null context fail with kInvalidParameter and code 120.
 */
#include <gtest/gtest.h>

#include "contracts/PdfCore.h"

using namespace zv::core;

namespace {
constexpr std::uint32_t kInvalidParameter = 0x80090027;
}

TEST(CoreInterface, OneObjectWithoutInitialisation) {
    IPdfCore* a = GetPdfCoreInterface();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, GetPdfCoreInterface());
    std::uint32_t size = 0;
    EXPECT_TRUE(a->GetSignatureSize(&size));
    EXPECT_GE(size, 51200u);
}

TEST(CoreInterface, NullContextsAreInvalidUse) {
    IPdfCore* core = GetPdfCoreInterface();
    const std::uint8_t byte = 0;
    std::int32_t code = 0;
    EXPECT_EQ(core->UpdateSign(nullptr, &byte, 1, 1, &code), kInvalidParameter);
    EXPECT_EQ(code, 120);
    code = 0;
    Zarvena::CBlob sig;
    EXPECT_EQ(core->FinishSign(nullptr, CadesBes, &sig, &code), kInvalidParameter);
    EXPECT_EQ(code, 120);
    // The failing FinishSign writes no signature bytes.
    EXPECT_TRUE(sig.empty());
    code = 0;
    EXPECT_EQ(core->UpdateVerify(nullptr, &byte, 1, 1, &code), kInvalidParameter);
    EXPECT_EQ(code, 120);
    VerifyResult result;
    EXPECT_FALSE(core->GetVerifyResult(nullptr, &result));
}
