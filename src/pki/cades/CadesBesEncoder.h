#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "zvlib/Export.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace zv::pki::cades {

// Encodes a detached CAdES-BES message over streamed content: signed
// attributes content-type, message-digest, signing-time and ESS
// signing-certificate-v2 (hashed with the signer's GOST digest); the signer's
// certificate travels in the message. Only the final signature is held in
// memory. Failures throw CadesError.
class ZV_EXPORT CadesBesEncoder {
public:
    // certificate: DER; key: the certificate's private key (not owned; must
    // outlive the encoder); digestOid: the GOST digest to sign with.
    CadesBesEncoder(std::span<const std::uint8_t> certificate, EVP_PKEY* key, std::string_view digestOid);
    ~CadesBesEncoder();
    CadesBesEncoder(const CadesBesEncoder&) = delete;
    CadesBesEncoder& operator=(const CadesBesEncoder&) = delete;

    void update(std::span<const std::uint8_t> data);
    // Signs and returns the DER message; the encoder is spent afterwards.
    std::vector<std::uint8_t> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zv::pki::cades
