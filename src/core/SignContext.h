#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "contracts/PdfCore.h"
#include "pki/cades/CadesBesEncoder.h"
#include "pki/certificates/Certificate.h"
#include "pki/keys/PrivateKey.h"
#include "zvlib/CWStringProxy.h"

namespace zv::core {

// Where a signing context stands. A context signs once.
enum SignState : std::int32_t {
    SignCreated = 0,          // CreateSignContext
    SignOpen = 1,             // BeginSign: the message is open for content
    SignContentComplete = 2,  // the final UpdateSign
    SignEncoded = 3,          // FinishSign read the encoded signature
    SignReopened = 4,         // FinishSign is enhancing it (CAdES-T, X Long Type 1)
    SignClosed = 6,           // DestroySignContext
};

// One signing, owned by the caller from CreateSignContext to
// DestroySignContext. The members are destroyed in reverse order, so the
// message goes before the key it signs with.
struct SignContext {
    std::int32_t state = SignCreated;
    // Time-stamp settings, copied from SignOptions when its useTsp is set.
    Zarvena::CWStringProxy tspAddress;
    Zarvena::CWStringProxy tspUser;
    Zarvena::CWStringProxy tspPassword;
    std::uint8_t useTsp = 0;
    std::uint8_t tspAuthentication = 0;
    // A reference of the context's own to the signing certificate.
    pki::Certificate certificate;
    // The opened private key: what the message signs with.
    pki::PrivateKey key;
    // One of the static digest OID texts of the GOST table.
    const char* digestOid = nullptr;
    // The message being encoded (states 1 and 2).
    std::unique_ptr<pki::cades::CadesBesEncoder> message;
    // The encoded CAdES-BES signature (from state 3 on).
    std::vector<std::uint8_t> encoded;
};

}  // namespace zv::core
