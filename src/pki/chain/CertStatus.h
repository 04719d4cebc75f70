#pragma once

namespace zv::pki::chain {

// What a usable OCSP response or CRL says about one certificate at the time
// the chain is judged.
enum class CertStatus { Good, Revoked };

}  // namespace zv::pki::chain
