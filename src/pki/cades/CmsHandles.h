#pragma once

// Owners for the OpenSSL objects of the CAdES layer (internal header).

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/ess.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zv::pki::cades {

template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};

using CmsPtr = std::unique_ptr<CMS_ContentInfo, FreeWith<CMS_ContentInfo_free>>;
using BioPtr = std::unique_ptr<BIO, FreeWith<BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, FreeWith<X509_free>>;
using ObjectPtr = std::unique_ptr<ASN1_OBJECT, FreeWith<ASN1_OBJECT_free>>;
using EssCertV2Ptr = std::unique_ptr<ESS_SIGNING_CERT_V2, FreeWith<ESS_SIGNING_CERT_V2_free>>;

struct OpenSslFreeBuffer {
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
};
using OpenSslBuffer = std::unique_ptr<unsigned char, OpenSslFreeBuffer>;

// DER of a CMS message; throws CadesError.
std::vector<std::uint8_t> encodeCms(CMS_ContentInfo* cms);
// Parses a DER CMS message; throws CadesError(CRYPT_E_ASN1_BADTAG).
CmsPtr decodeCms(std::span<const std::uint8_t> der);

}  // namespace zv::pki::cades
