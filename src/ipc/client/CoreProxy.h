#pragma once

#include "contracts/PdfCore.h"
#include "ipc/client/IpcClient.h"
#include "ipc/client/ProxyHost.h"

namespace zv::ipc {

// The core interface over the broker's channel: every operation is one
// request and one reply. The plug-in calls it exactly as it calls the core;
// only failures differ. An exchange that fails gives the operation's failure
// value: false for boolean operations, and for result-code operations message
// code 133 with the negative IpcStatus as the result.
//
// Certificates, stores and contexts live in the broker; the handles this
// object hands out are the broker's 32-bit keys and mean nothing here.
class CoreProxy final : public zv::core::IPdfCore {
public:
    // `host`, when given, keeps the host's windows alive during the dialog
    // operations and shows failures of their worker thread.
    explicit CoreProxy(IpcClient& client, ProxyHost* host = nullptr) : client_(client), host_(host) {}
    CoreProxy(const CoreProxy&) = delete;
    CoreProxy& operator=(const CoreProxy&) = delete;
    ~CoreProxy() = default;

    // The names the operation list uses.
    using WindowId = core::WindowId;
    using StoreHandle = core::StoreHandle;
    using CertificateHandle = core::CertificateHandle;
    using SignContext = core::SignContext;
    using VerifyContext = core::VerifyContext;
    using SignOptions = core::SignOptions;
    using VerifyResult = core::VerifyResult;

    // Operations the generic layer carries are defined from the list
    // (PlainCall.h); the Custom ones are written out in CoreProxy.cpp.
#define ZV_PROXY_OVERRIDE(name, id, kind, result, params, ...) result name params override;
    ZV_CORE_OPERATIONS(ZV_PROXY_OVERRIDE)
#undef ZV_PROXY_OVERRIDE

private:
    void reportThreadFailure(std::uint32_t systemError);

    IpcClient& client_;
    ProxyHost* host_;
};

}  // namespace zv::ipc
