/*
 * Mocks each operation in the ZV_CORE_OPERATIONS list for broker tests: the list is expanded
 * through a local macro that turns every entry into a gmock override, so the mock follows the
 * interface's operation list.
 */
#pragma once

#include <gmock/gmock.h>

#include "contracts/PdfCore.h"

// A test double of the core: the broker is written against the interface.
class MockCore : public zv::core::IPdfCore {
public:
    using WindowId = zv::core::WindowId;
    using StoreHandle = zv::core::StoreHandle;
    using CertificateHandle = zv::core::CertificateHandle;
    using SignContext = zv::core::SignContext;
    using VerifyContext = zv::core::VerifyContext;
    using SignOptions = zv::core::SignOptions;
    using VerifyResult = zv::core::VerifyResult;

    virtual ~MockCore() = default;

// Only the name, result and params of each entry are used; id, kind and any further fields are
// ignored.
#define ZV_CORE_MOCK(name, id, kind, result, params, ...) MOCK_METHOD(result, name, params, (override));
    ZV_CORE_OPERATIONS(ZV_CORE_MOCK)
#undef ZV_CORE_MOCK
};
