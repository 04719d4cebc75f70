#pragma once

// The signature core's one interface. Every other component reaches the core
// only through this table of operations, stated in CoreOperations.h; the slot
// order and the argument order are fixed, because the broker and the
// plug-in's proxy mirror them.

#include <cstdint>

#include "contracts/CadesForm.h"
#include "contracts/CoreOperations.h"
#include "zvlib/CBlob.h"
#include "zvlib/CStringProxy.h"
#include "zvlib/CWStringProxy.h"
#include "zvlib/Export.h"

// Opaque objects handed out by the core; freed only through it.
struct ZvCertificate;
struct ZvCertStore;

namespace zv::core {

// Native window id (an X11 window id); 0 means no parent.
using WindowId = std::uintptr_t;
using CertificateHandle = ZvCertificate*;
using StoreHandle = ZvCertStore*;

struct SignContext;
struct VerifyContext;

// Time-stamp options of one signing; read only during BeginSign.
struct SignOptions {
    Zarvena::CWStringProxy tspAddress;
    Zarvena::CWStringProxy tspUser;
    Zarvena::CWStringProxy tspPassword;
    std::uint8_t useTsp = 0;
    std::uint8_t tspAuthentication = 0;
};

struct VerifyResult {
    std::int32_t DigestValidity = 0;
    std::int32_t TrustFlags = 0;
    std::int32_t SignatureValidity = 0;
    std::int32_t IdentityStatus = 0;
};

enum AppearanceType : std::int32_t {
    AppearanceOrdinary = 2,
    AppearanceStatutory = 4,
};

// User actions of ShowSignatureProperties.
enum PropertiesAction : std::int32_t {
    ActionClose = 0,
    ActionValidate = 1,
    ActionViewSignedVersion = 3,
};

class IPdfCore {
public:
    // One pure virtual per operation, in the list's order (CoreOperations.h).
#define ZV_CORE_DECLARE(name, id, kind, result, params, ...) virtual result name params = 0;
    ZV_CORE_OPERATIONS(ZV_CORE_DECLARE)
#undef ZV_CORE_DECLARE

protected:
    ~IPdfCore() = default;
};

}  // namespace zv::core

extern "C" {
// The library's one export: the process-wide core object, the same at every call.
ZV_EXPORT zv::core::IPdfCore* GetPdfCoreInterface();
using GetPdfCoreInterfaceFn = zv::core::IPdfCore* (*)();
}
