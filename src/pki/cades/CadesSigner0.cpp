/*
 * Picks the first signer of a CMS message and the digest algorithm it names, throwing CadesError
 * when either is missing.
 */
#include "pki/cades/CadesSigner0.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "pki/cades/CadesError.h"
#include "zvlib/WinError.h"

namespace zv::pki::cades {

CMS_SignerInfo* signer0(CMS_ContentInfo* cms) {
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    // Only index 0 is returned; later signers are not looked at here.
    if (signers == nullptr || sk_CMS_SignerInfo_num(signers) < 1)
        throw CadesError(Zarvena::win::CRYPT_E_NO_SIGNER, "the message has no signer");
    return sk_CMS_SignerInfo_value(signers, 0);
}

int signerDigestNid(CMS_SignerInfo* si) {
    X509_ALGOR* digest = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digest, nullptr);
    const ASN1_OBJECT* oid = nullptr;
    if (digest != nullptr) X509_ALGOR_get0(&oid, nullptr, nullptr, digest);
    const int nid = oid != nullptr ? OBJ_obj2nid(oid) : NID_undef;
    // Checking EVP_get_digestbynid as well means a returned NID can be hashed with; an OID that
    // OpenSSL can name but has no digest for still fails.
    if (nid == NID_undef || EVP_get_digestbynid(nid) == nullptr)
        throw CadesError(Zarvena::win::NTE_BAD_ALGID, "the signer's digest is not available");
    return nid;
}

}  // namespace zv::pki::cades
