/*
 * Pulls the first signer's certificate out of a DER-encoded CMS message. OpenSSL parses the
 * message and the first SignerInfo is taken. The certificates embedded in the message are then
 * scanned for the one that SignerInfo identifies, and that certificate is re-encoded to DER along
 * with its display name. Each OpenSSL allocation is held in a unique_ptr with a matching deleter,
 * so every early return or throw frees it.
 */
#include "host/document/SignerCertificate.h"

#include <openssl/cms.h>
#include <openssl/x509.h>

#include <memory>

#include "host/HostError.h"
#include "host/document/CertificateDisplayName.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

struct CmsFree {
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
};
struct BufferFree {
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
};
struct CertsFree {
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};

}  // namespace

SignerCertificate SignerCertificate::fromCms(const std::string& der) {
    // Only names and encodings are read here, never a public key, so GOST
    // certificates need no engine.
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
    if (!cms) throw HostError(Zarvena::win::ERROR_INVALID_DATA, "the signature is not a CMS message");
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    if (signers == nullptr || sk_CMS_SignerInfo_num(signers) < 1)
        throw HostError(Zarvena::win::ERROR_INVALID_DATA, "the signature has no signer");
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, 0);
    // A get1 call returns a new stack holding its own references, so CertsFree frees each
    // certificate along with the stack.
    std::unique_ptr<STACK_OF(X509), CertsFree> certs(CMS_get1_certs(cms.get()));
    SignerCertificate out;
    for (int i = 0; certs && i < sk_X509_num(certs.get()); ++i) {
        X509* cert = sk_X509_value(certs.get(), i);
        if (CMS_SignerInfo_cert_cmp(signer, cert) != 0) continue;
        unsigned char* encoded = nullptr;
        const int length = i2d_X509(cert, &encoded);
        std::unique_ptr<unsigned char, BufferFree> owned(encoded);
        // A failed encoding leaves der empty and the name unset, the same result as a message that
        // carries no matching certificate.
        if (length <= 0) break;
        out.der.assign(encoded, encoded + length);
        // A name that cannot be formed still leaves der set; the result then has an empty
        // displayName.
        try {
            out.displayName = subjectDisplayName(cert);
        } catch (const std::exception&) {
            // the name is for display only
        }
        break;
    }
    return out;
}

}  // namespace zv::host
