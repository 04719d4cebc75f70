/*
 * Turns a CAdES-BES message into CAdES-T. It decodes the message, has the time-stamp client stamp
 * signer 0's signature value under the signer's own digest, stores the returned token as an
 * unsigned attribute and re-encodes the message.
 */
#include "pki/cades/CadesEnhancer.h"

#include <openssl/cms.h>
#include <openssl/x509.h>

#include "pki/cades/CadesError.h"
#include "pki/cades/CadesSigner0.h"
#include "pki/cades/CmsHandles.h"
#include "pki/openssl/GostEngine.h"
#include "pki/openssl/OpenSslError.h"
#include "pki/tsp/TspError.h"
#include "zvlib/WinError.h"

namespace zv::pki::cades {

std::vector<std::uint8_t> addSignatureTimeStamp(std::span<const std::uint8_t> message, const tsp::TspService& service,
                                                const tsp::TspTrust& trust) {
    gostEngine();
    CmsPtr cms = decodeCms(message);
    CMS_SignerInfo* si = signer0(cms.get());
    const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(si);
    // The span points into the decoded message and stays valid only while cms lives.
    const std::span<const std::uint8_t> signatureValue(ASN1_STRING_get0_data(value),
                                                       static_cast<std::size_t>(ASN1_STRING_length(value)));
    std::vector<std::uint8_t> token;
    try {
        token = tsp::requestTimeStamp(service, signerDigestNid(si), signatureValue, trust);
    } catch (const tsp::TspError& e) {
        // Rethrown as CadesError with the client's code kept, so callers catch one error type.
        throw CadesError(e.code(), e.what());
    }
    // The token's DER goes in as a SEQUENCE value of the time-stamp attribute.
    if (CMS_unsigned_add1_attr_by_NID(si, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token.data(),
                                      static_cast<int>(token.size())) != 1)
        throw CadesError(Zarvena::win::NTE_FAIL, "the time stamp cannot be added: " + drainOpenSslErrors());
    return encodeCms(cms.get());
}

}  // namespace zv::pki::cades
