#pragma once

// Owners of the OpenSSL objects the chain engine works with. Internal: keeps
// OpenSSL headers out of the public ones.

#include <openssl/bio.h>
#include <openssl/ocsp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace zv::pki::chain {

template <auto Free>
struct SslFree {
    template <class T>
    void operator()(T* p) const noexcept {
        Free(p);
    }
};

struct X509StackFree {
    void operator()(STACK_OF(X509) * s) const noexcept { sk_X509_pop_free(s, X509_free); }
};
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

using BioPtr = std::unique_ptr<BIO, SslFree<BIO_free_all>>;
using X509StorePtr = std::unique_ptr<X509_STORE, SslFree<X509_STORE_free>>;
using X509StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, SslFree<X509_STORE_CTX_free>>;
using X509CrlPtr = std::unique_ptr<X509_CRL, SslFree<X509_CRL_free>>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;
using X509ViewStackPtr = std::unique_ptr<STACK_OF(X509), X509ViewStackFree>;
using DistPointsPtr = std::unique_ptr<STACK_OF(DIST_POINT), DistPointsFree>;
using StringStackPtr = std::unique_ptr<STACK_OF(OPENSSL_STRING), StringStackFree>;
using OcspRequestPtr = std::unique_ptr<OCSP_REQUEST, SslFree<OCSP_REQUEST_free>>;
using OcspResponsePtr = std::unique_ptr<OCSP_RESPONSE, SslFree<OCSP_RESPONSE_free>>;
using OcspBasicPtr = std::unique_ptr<OCSP_BASICRESP, SslFree<OCSP_BASICRESP_free>>;
using OcspCertIdPtr = std::unique_ptr<OCSP_CERTID, SslFree<OCSP_CERTID_free>>;

}  // namespace zv::pki::chain
