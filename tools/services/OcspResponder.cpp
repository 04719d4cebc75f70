/*
 * Answers OCSP requests. respond decodes the DER request, loads the CA and responder certificates
 * and key, and parses index.txt anew on each call. It adds one single response per requested
 * certificate, copies the nonce, then signs and encodes. A serial is looked up through serialHex
 * and CaIndex::find only after issuedByCa matches the request's issuer hashes to ca. Malformed
 * input gets a status-only response, and any other OpenSSL failure throws through checkOpenSsl.
 */
#include "services/OcspResponder.h"

#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>

#include "pki/openssl/OpenSslError.h"
#include "services/CaIndex.h"

namespace zv::testsvc {
namespace {

using zv::pki::checkOpenSsl;

// i2d with a null output pointer allocates the buffer, which is copied and then freed with
// OPENSSL_free.
std::string toDer(OCSP_RESPONSE* response) {
    unsigned char* der = nullptr;
    const int len = i2d_OCSP_RESPONSE(response, &der);
    checkOpenSsl(len > 0, "i2d_OCSP_RESPONSE");
    std::string out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(len));
    OPENSSL_free(der);
    return out;
}

// Status-only responses carry no basic response and no signature.
std::string statusOnly(int status) {
    OcspResponsePtr response(OCSP_response_create(status, nullptr));
    checkOpenSsl(response != nullptr, "OCSP_response_create");
    return toDer(response.get());
}

std::string serialHex(const ASN1_INTEGER* serial) {
    BignumPtr bn(ASN1_INTEGER_to_BN(serial, nullptr));
    checkOpenSsl(bn != nullptr, "ASN1_INTEGER_to_BN");
    // BN_bn2hex writes upper-case hex, the form CaIndex stores serials in.
    char* hex = BN_bn2hex(bn.get());
    checkOpenSsl(hex != nullptr, "BN_bn2hex");
    std::string out(hex);
    OPENSSL_free(hex);
    return out;
}

// True when the request names ca as the issuer, whatever hash it used.
bool issuedByCa(OCSP_CERTID* id, X509* ca) {
    ASN1_OBJECT* hashAlg = nullptr;
    OCSP_id_get0_info(nullptr, &hashAlg, nullptr, nullptr, id);
    // A hash OpenSSL does not know yields false, so such requests get unknown.
    const EVP_MD* md = hashAlg == nullptr ? nullptr : EVP_get_digestbynid(OBJ_obj2nid(hashAlg));
    if (md == nullptr) return false;
    // The CA's id is rebuilt with the request's hash; OCSP_id_issuer_cmp compares the issuer name
    // and key hashes, not the serial.
    OcspCertIdPtr caId(OCSP_cert_to_id(md, nullptr, ca));
    return caId != nullptr && OCSP_id_issuer_cmp(caId.get(), id) == 0;
}

}  // namespace

OcspResponder::OcspResponder(const PkiDirectory& pki) : pki_(pki) {}

std::string OcspResponder::respond(std::string_view der) const {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    OcspRequestPtr request(d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(der.size())));
    // Trailing bytes after the DER, or a request naming no certificate, count as malformed.
    if (!request || p != reinterpret_cast<const unsigned char*>(der.data() + der.size()) ||
        OCSP_request_onereq_count(request.get()) <= 0) {
        // Drops the OpenSSL errors queued by the failed decode so they do not linger for later
        // checks.
        ERR_clear_error();
        return statusOnly(OCSP_RESPONSE_STATUS_MALFORMEDREQUEST);
    }

    X509Ptr ca = pki_.certificate("ca");
    X509Ptr signer = pki_.certificate("ocsp");
    EvpPkeyPtr key = pki_.privateKey("ocsp");
    // Parsed per request, so a revocation written to index.txt shows in the next answer.
    const CaIndex index = CaIndex::parse(pki_.readFile("index.txt"));

    OcspBasicPtr basic(OCSP_BASICRESP_new());
    checkOpenSsl(basic != nullptr, "OCSP_BASICRESP_new");
    Asn1TimePtr thisUpdate(X509_gmtime_adj(nullptr, 0));
    // All single responses share thisUpdate now and nextUpdate 24 hours (86400 s) later.
    Asn1TimePtr nextUpdate(X509_gmtime_adj(nullptr, 24 * 60 * 60));
    checkOpenSsl(thisUpdate && nextUpdate, "X509_gmtime_adj");

    for (int i = 0; i < OCSP_request_onereq_count(request.get()); ++i) {
        OCSP_CERTID* id = OCSP_onereq_get0_id(OCSP_request_onereq_get0(request.get(), i));
        ASN1_INTEGER* serial = nullptr;
        OCSP_id_get0_info(nullptr, nullptr, nullptr, &serial, id);
        std::optional<CaIndex::Entry> entry;
        // entry stays empty for an unlisted serial or another issuer, which leaves the status
        // unknown.
        if (serial != nullptr && issuedByCa(id, ca.get())) entry = index.find(serialHex(serial));

        int status = V_OCSP_CERTSTATUS_UNKNOWN;
        int reason = OCSP_REVOKED_STATUS_NOSTATUS;
        Asn1TimePtr revokedAt;
        if (entry && entry->status == 'R') {
            status = V_OCSP_CERTSTATUS_REVOKED;
            // reasonCode gives -1 when no reason was written, the value of
            // OCSP_REVOKED_STATUS_NOSTATUS, so no reason is encoded.
            reason = CaIndex::reasonCode(entry->reason);
            revokedAt.reset(ASN1_TIME_new());
            checkOpenSsl(revokedAt && ASN1_TIME_set_string(revokedAt.get(), entry->revocationTime.c_str()) == 1,
                         "malformed revocation time in index.txt");
        } else if (entry) {
            status = V_OCSP_CERTSTATUS_GOOD;  // valid, or merely expired
        }
        checkOpenSsl(OCSP_basic_add1_status(basic.get(), id, status, reason, revokedAt.get(), thisUpdate.get(),
                                            nextUpdate.get()) != nullptr,
                     "OCSP_basic_add1_status");
    }
    // OCSP_copy_nonce returns 2 when the request had no nonce, so > 0 accepts both cases.
    checkOpenSsl(OCSP_copy_nonce(basic.get(), request.get()) > 0, "OCSP_copy_nonce");

    // Engine digests are reachable only through the legacy getters.
    const EVP_MD* md = EVP_get_digestbynid(NID_id_GostR3411_2012_256);
    checkOpenSsl(md != nullptr, "GOST digest not available");
    // Flags 0 keep the signer certificate in the response.
    checkOpenSsl(OCSP_basic_sign(basic.get(), signer.get(), key.get(), md, nullptr, 0) == 1, "OCSP_basic_sign");
    OcspResponsePtr response(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic.get()));
    checkOpenSsl(response != nullptr, "OCSP_response_create");
    return toDer(response.get());
}

}  // namespace zv::testsvc
