/*
 * Turns a CAdES-T message into CAdES-X Long Type 1. addXLongType1 decodes the message and takes
 * signer 0 with its digest. It checks that the signature time stamp is that signer's only unsigned
 * attribute, then builds and validates the signer's path with online revocation and derives the
 * reference and value attributes from it. It time-stamps the signature value together with the
 * time-stamp and both reference attributes, and adds the five new attributes. It then re-encodes
 * the message and restores the attribute order in place. Every failure surfaces as a CadesError,
 * and time-stamp failures keep the client's code.
 */
#include "pki/cades/CadesXLongEncoder.h"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "pki/cades/CadesError.h"
#include "pki/cades/CadesSigner0.h"
#include "pki/cades/CadesXLongEncoderLayout.h"
#include "pki/cades/CadesXLongEncoderRefs.h"
#include "pki/cades/CmsHandles.h"
#include "pki/chain/ChainEngine.h"
#include "pki/chain/TrustStatus.h"
#include "pki/openssl/GostEngine.h"
#include "pki/openssl/OpenSslError.h"
#include "pki/tsp/TspError.h"
#include "zvlib/WinError.h"

namespace zv::pki::cades {
namespace {

namespace win = Zarvena::win;
using der::Bytes;

// Appends OpenSSL's queued error text to the message before throwing.
[[noreturn]] void fail(std::uint32_t code, const std::string& what) { throw CadesError(code, withOpenSslErrors(what)); }

Bytes attributeDer(const X509_ATTRIBUTE* attribute) {
    unsigned char* der = nullptr;
    const int length = i2d_X509_ATTRIBUTE(attribute, &der);
    if (length <= 0) fail(win::NTE_FAIL, "an attribute cannot be encoded");
    // i2d allocated this buffer because `der` started out null; holding it here releases it once
    // its bytes are copied out, even if that copy throws.
    const OpenSslBuffer owned(der);
    return Bytes(der, der + length);
}

void addUnsignedAttribute(CMS_SignerInfo* si, const Bytes& der) {
    const unsigned char* p = der.data();
    // The decoded attribute stays owned by the smart pointer for the duration of the add call.
    const X509AttributePtr attribute(d2i_X509_ATTRIBUTE(nullptr, &p, static_cast<long>(der.size())));
    if (!attribute || CMS_unsigned_add1_attr(si, attribute.get()) != 1)
        fail(win::NTE_FAIL, "an unsigned attribute cannot be added");
}

// The one unsigned attribute a CAdES-T signer carries.
Bytes signatureTimeStampAttribute(CMS_SignerInfo* si) {
    const int count = CMS_unsigned_get_attr_count(si);
    // The lookup with lastpos -1 returns the first matching index, so it must be 0. Example: with
    // [timestamp, other], this check passes and the count check below fails with NTE_BAD_DATA.
    // With [other, timestamp], the lookup returns 1 and the attribute is reported missing.
    if (count < 1 || CMS_unsigned_get_attr_by_NID(si, NID_id_smime_aa_timeStampToken, -1) != 0)
        throw CadesError(win::CRYPT_E_ATTRIBUTES_MISSING, "the signature has no signature time stamp");
    if (count != 1)
        throw CadesError(win::NTE_BAD_DATA, "the signature already carries unsigned attributes besides its time stamp");
    // The exact DER is kept so it can be hashed into the CAdES-C time stamp and written back
    // unchanged by the reordering.
    return attributeDer(CMS_unsigned_get_attr(si, 0));
}

std::string oidText(int nid) {
    char text[128];
    // The final argument 1 forces dotted numeric form. A return at or above the buffer size means
    // the text was truncated, so truncation is rejected along with outright failure.
    const int length = OBJ_obj2txt(text, sizeof text, OBJ_nid2obj(nid), 1);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) fail(win::NTE_BAD_ALGID, "unknown digest");
    return text;
}

// The code a path problem is reported with, the most telling first.
std::uint32_t pathError(std::uint32_t status) {
    if (status & TrustIsRevoked) return win::CRYPT_E_REVOKED;
    if (status & TrustIsNotSignatureValid) return win::TRUST_E_CERT_SIGNATURE;
    if (status & TrustIsNotTimeValid) return win::CERT_E_EXPIRED;
    if (status & TrustIsUntrustedRoot) return win::CERT_E_UNTRUSTEDROOT;
    if (status & TrustIsPartialChain) return win::CERT_E_CHAINING;
    if (status & TrustRevocationStatusUnknown)
        return (status & TrustIsOfflineRevocation) ? win::CRYPT_E_REVOCATION_OFFLINE : win::CRYPT_E_NO_REVOCATION_CHECK;
    if (status & TrustIsNotValidForUsage) return win::CERT_E_WRONG_USAGE;
    if (status & TrustInvalidBasicConstraints) return win::TRUST_E_BASIC_CONSTRAINTS;
    return win::TRUST_E_FAIL;
}

// The signer's path, judged now with revocation of all but the root.
ChainResult validatedPath(const ChainEngine& chains, CMS_ContentInfo* cms, CMS_SignerInfo* si) {
    const X509StackPtr certificates(CMS_get1_certs(cms));
    X509* signer = nullptr;
    std::vector<X509Ref> extra;
    // The null check covers a message without certificates. Every certificate, the signer's
    // included, is passed to the builder as a helper; the signer is the first one matching the
    // SignerInfo's identifier.
    for (int i = 0; certificates && i < sk_X509_num(certificates.get()); ++i) {
        X509* cert = sk_X509_value(certificates.get(), i);
        if (signer == nullptr && CMS_SignerInfo_cert_cmp(si, cert) == 0) signer = cert;
        extra.push_back(X509Ref::share(cert));
    }
    if (signer == nullptr)
        throw CadesError(win::CRYPT_E_SIGNER_NOT_FOUND, "the message does not carry the signer's certificate");

    ChainOptions options;
    // With the root excluded, every other path element carries CRL or OCSP data, and
    // xlongValidationData turns that data into revocation references.
    options.revocation = RevocationScope::ChainExcludeRoot;
    options.onlineRevocation = true;
    ChainResult path;
    try {
        path = chains.build(X509Ref::share(signer), extra, options);
    } catch (const std::exception& e) {
        throw CadesError(win::NTE_FAIL, std::string("the signer's path cannot be built: ") + e.what());
    }
    // Any nonzero status fails. The buffer holds "0x" plus up to eight hex digits and the
    // terminator.
    if (path.errorStatus != 0) {
        char status[16];
        std::snprintf(status, sizeof status, "0x%X", path.errorStatus);
        throw CadesError(pathError(path.errorStatus),
                         std::string("the signer's certificate path cannot be validated (status ") + status + ")");
    }
    return path;
}

}  // namespace

std::vector<std::uint8_t> addXLongType1(std::span<const std::uint8_t> message, const tsp::TspService& service,
                                        const tsp::TspTrust& trust, const ChainEngine& chains) {
    // Called before any decoding or digest lookup.
    gostEngine();
    CmsPtr cms = decodeCms(message);
    CMS_SignerInfo* si = signer0(cms.get());
    const int digestNid = signerDigestNid(si);
    // An unknown NID leaves md null, which digestOf rejects with NTE_FAIL.
    const EVP_MD* md = EVP_get_digestbynid(digestNid);
    const std::string digestOid = oidText(digestNid);

    // The time-stamp check runs before path building, so a message without a time stamp fails
    // before any online revocation lookups.
    const Bytes timeStamp = signatureTimeStampAttribute(si);
    const ChainResult path = validatedPath(chains, cms.get(), si);
    const XLongValidationData data = xlongValidationData(path, md, digestOid);

    const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(si);
    const std::span<const std::uint8_t> signatureValue(ASN1_STRING_get0_data(value),
                                                       static_cast<std::size_t>(ASN1_STRING_length(value)));
    // This byte order is what the CAdES-C time stamp covers. The time-stamp and reference
    // attributes enter as whole DER, while the signature enters as the octet string's contents
    // only.
    const Bytes covered = der::concat({signatureValue, timeStamp, data.certificateRefs, data.revocationRefs});
    std::vector<std::uint8_t> token;
    try {
        token = tsp::requestTimeStamp(service, digestNid, covered, trust);
    } catch (const tsp::TspError& e) {
        throw CadesError(e.code(), e.what());
    }
    const Bytes escTimeStamp = attribute(kOidEscTimeStamp, token);

    // Index 0 is already on the signer, so only the other five are added. It still has to be
    // listed, because the reordering compares the complete set of attributes.
    const std::vector<Bytes> order{
        timeStamp,   data.certificateRefs, data.revocationRefs, data.certificateValues, data.revocationValues,
        escTimeStamp};
    for (std::size_t i = 1; i < order.size(); ++i) addUnsignedAttribute(si, order[i]);
    std::vector<std::uint8_t> out = encodeCms(cms.get());
    // OpenSSL's encoding sorts the SET OF by encoding. Reordering in place restores this sequence
    // without changing any length.
    orderUnsignedAttributes(out, order);
    return out;
}

}  // namespace zv::pki::cades
