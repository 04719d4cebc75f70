#pragma once

// Owners of the OpenSSL objects the chain engine works with. Internal: keeps
// OpenSSL headers out of the public ones.

#include <openssl/bio.h>
#include <openssl/ocsp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "pki/openssl/OpenSslPtr.h"

namespace zv::pki::chain {

// A stack that borrows its certificates.
struct X509ViewStackFree {
    void operator()(STACK_OF(X509) * s) const noexcept { sk_X509_free(s); }
};
struct DistPointsFree {
    void operator()(STACK_OF(DIST_POINT) * s) const noexcept { sk_DIST_POINT_pop_free(s, DIST_POINT_free); }
};
struct StringStackFree {
    void operator()(STACK_OF(OPENSSL_STRING) * s) const noexcept { X509_email_free(s); }
};

using X509ViewStackPtr = std::unique_ptr<STACK_OF(X509), X509ViewStackFree>;
using DistPointsPtr = std::unique_ptr<STACK_OF(DIST_POINT), DistPointsFree>;
using StringStackPtr = std::unique_ptr<STACK_OF(OPENSSL_STRING), StringStackFree>;

}  // namespace zv::pki::chain
