#include "pki/chain/OcspClient.h"

#include <climits>

#include "pki/chain/Asn1Time.h"
#include "pki/chain/RevocationError.h"
#include "pki/openssl/OpenSslError.h"
#include "zvlib/WinError.h"

namespace zv::pki::chain {
namespace win = Zarvena::win;
namespace {

[[noreturn]] void fail(std::uint32_t code, const std::string& what) {
    throw RevocationError(code, withOpenSslErrors(what));
}

OCSP_SINGLERESP* findSingle(OCSP_BASICRESP* basic, X509* cert, X509* issuer) {
    const int count = OCSP_resp_count(basic);
    for (int i = 0; i < count; ++i) {
        OCSP_SINGLERESP* single = OCSP_resp_get0(basic, i);
        const OCSP_CERTID* id = OCSP_SINGLERESP_get0_id(single);
        ASN1_OBJECT* digestOid = nullptr;
        if (OCSP_id_get0_info(nullptr, &digestOid, nullptr, nullptr, const_cast<OCSP_CERTID*>(id)) != 1) continue;
        // The responder may identify certificates with any digest; compare
        // with an identifier made the same way.
        const EVP_MD* digest = EVP_get_digestbyobj(digestOid);
        if (digest == nullptr) continue;
        OcspCertIdPtr ours(OCSP_cert_to_id(digest, cert, issuer));
        if (ours && OCSP_id_cmp(ours.get(), id) == 0) return single;
    }
    return nullptr;
}

// The response must be signed by the issuer itself or by a responder the
// issuer certified for OCSP signing, valid when the response was produced.
void checkSigner(OCSP_BASICRESP* basic, X509* issuer) {
    X509ViewStackPtr issuerOnly(sk_X509_new_null());
    if (!issuerOnly || sk_X509_push(issuerOnly.get(), issuer) <= 0) fail(win::OCSP_E_BAD_RESPONSE, "out of memory");
    X509* signer = nullptr;
    if (OCSP_resp_get0_signer(basic, &signer, issuerOnly.get()) != 1 || signer == nullptr) {
        fail(win::OCSP_E_UNTRUSTED, "the responder's certificate is not known");
    }

    // Verify with exactly the certificate judged below, not one OpenSSL
    // might find elsewhere.
    X509ViewStackPtr signerOnly(sk_X509_new_null());
    X509StorePtr noStore(X509_STORE_new());
    if (!signerOnly || !noStore || sk_X509_push(signerOnly.get(), signer) <= 0) {
        fail(win::OCSP_E_BAD_RESPONSE, "out of memory");
    }
    if (OCSP_basic_verify(basic, signerOnly.get(), noStore.get(), OCSP_NOINTERN | OCSP_NOVERIFY) != 1) {
        fail(win::OCSP_E_BAD_SIGNATURE, "the OCSP response's signature is not valid");
    }

    if (X509_cmp(signer, issuer) == 0) return;
    EVP_PKEY* issuerKey = X509_get0_pubkey(issuer);
    if (X509_check_issued(issuer, signer) != X509_V_OK || issuerKey == nullptr || X509_verify(signer, issuerKey) != 1) {
        fail(win::OCSP_E_UNTRUSTED, "the responder is not certified by the certificate's issuer");
    }
    if ((X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) == 0 ||
        (X509_get_extended_key_usage(signer) & XKU_OCSP_SIGN) == 0) {
        fail(win::OCSP_E_UNTRUSTED, "the responder's certificate is not for OCSP signing");
    }
    const auto produced = asn1ToTime(OCSP_resp_get0_produced_at(basic));
    const auto notBefore = asn1ToTime(X509_get0_notBefore(signer));
    const auto notAfter = asn1ToTime(X509_get0_notAfter(signer));
    if (!produced || !notBefore || !notAfter || *produced < *notBefore || *produced > *notAfter) {
        fail(win::OCSP_E_UNTRUSTED, "the responder's certificate was not valid when it signed");
    }
}

}  // namespace

OcspResponsePtr OcspClient::decode(std::span<const std::uint8_t> der) {
    if (der.empty() || der.size() > static_cast<std::size_t>(LONG_MAX)) return nullptr;
    const unsigned char* p = der.data();
    return OcspResponsePtr(d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(der.size())));
}

bool OcspClient::covers(OCSP_RESPONSE* response, X509* cert, X509* issuer) {
    if (OCSP_response_status(response) != OCSP_RESPONSE_STATUS_SUCCESSFUL) return false;
    OcspBasicPtr basic(OCSP_response_get1_basic(response));
    return basic && findSingle(basic.get(), cert, issuer) != nullptr;
}

CertStatus OcspClient::judge(OCSP_RESPONSE* response, X509* cert, X509* issuer, std::time_t at, std::time_t now,
                             OCSP_REQUEST* request) {
    const int responseStatus = OCSP_response_status(response);
    if (responseStatus != OCSP_RESPONSE_STATUS_SUCCESSFUL) {
        fail(win::OCSP_E_STATUS, std::string("the responder refused: ") + OCSP_response_status_str(responseStatus));
    }
    OcspBasicPtr basic(OCSP_response_get1_basic(response));
    if (!basic) fail(win::OCSP_E_BAD_RESPONSE, "not a basic OCSP response");
    // 0 is a nonce that differs; a responder that sends none (-1) is
    // accepted, its answer is still bound by the freshness check.
    if (request != nullptr && OCSP_check_nonce(request, basic.get()) == 0) {
        fail(win::OCSP_E_NONCE_MISMATCH, "the OCSP response's nonce does not match the request");
    }
    checkSigner(basic.get(), issuer);

    OCSP_SINGLERESP* single = findSingle(basic.get(), cert, issuer);
    if (single == nullptr) fail(win::OCSP_E_NO_STATUS, "the OCSP response does not cover the certificate");
    int reason = 0;
    ASN1_GENERALIZEDTIME* revokedAt = nullptr;
    ASN1_GENERALIZEDTIME* thisUpdate = nullptr;
    ASN1_GENERALIZEDTIME* nextUpdate = nullptr;
    const int status = OCSP_single_get0_status(single, &reason, &revokedAt, &thisUpdate, &nextUpdate);
    if (!isCurrent(thisUpdate, nextUpdate, at, now)) fail(win::OCSP_E_STALE, "the OCSP response is not current");
    switch (status) {
        case V_OCSP_CERTSTATUS_GOOD:
            return CertStatus::Good;
        case V_OCSP_CERTSTATUS_REVOKED: {
            // A revocation after the time judged does not count; an
            // unreadable time counts.
            const auto when = asn1ToTime(revokedAt);
            return when && *when > at ? CertStatus::Good : CertStatus::Revoked;
        }
        default:
            fail(win::OCSP_E_NO_STATUS, "the responder does not know the certificate");
    }
}

OcspClient::Answer OcspClient::query(const std::string& url, X509* cert, X509* issuer, std::time_t at,
                                     std::time_t now) const {
    OcspRequestPtr request(OCSP_REQUEST_new());
    if (!request) fail(win::OCSP_E_BAD_REQUEST, "cannot create an OCSP request");
    OCSP_CERTID* id = OCSP_cert_to_id(nullptr, cert, issuer);
    if (id == nullptr) fail(win::OCSP_E_BAD_REQUEST, "cannot identify the certificate");
    if (OCSP_request_add0_id(request.get(), id) == nullptr) {
        OCSP_CERTID_free(id);
        fail(win::OCSP_E_BAD_REQUEST, "cannot create an OCSP request");
    }
    if (OCSP_request_add1_nonce(request.get(), nullptr, -1) != 1) fail(win::OCSP_E_BAD_REQUEST, "cannot add a nonce");
    const int length = i2d_OCSP_REQUEST(request.get(), nullptr);
    if (length <= 0) fail(win::OCSP_E_BAD_REQUEST, "cannot encode the OCSP request");
    std::vector<std::uint8_t> der(static_cast<std::size_t>(length));
    unsigned char* p = der.data();
    if (i2d_OCSP_REQUEST(request.get(), &p) != length) fail(win::OCSP_E_BAD_REQUEST, "cannot encode the OCSP request");

    std::vector<std::uint8_t> body;
    try {
        body = http_.post(url, "application/ocsp-request", der, "application/ocsp-response");
    } catch (const HttpError& e) {
        throw revocationErrorOf(e);
    }
    OcspResponsePtr response = decode(body);
    if (!response) fail(win::OCSP_E_BAD_RESPONSE, url + ": not an OCSP response");
    const CertStatus status = judge(response.get(), cert, issuer, at, now, request.get());
    return {status, std::move(body)};
}

}  // namespace zv::pki::chain
