/*
 * Builds RFC 3161 time-stamp responses with OpenSSL's TS_RESP_CTX, reading the TSA certificate,
 * its key and the CA certificate from the PKI directory on every call. respond configures the
 * context with the GOST signing digest, the accepted imprint digests, the default policy,
 * one-second accuracy and the TSA name. It then picks the serial callback by mode: randomSerial
 * grants, and refuse turns the response into a rejection. For WrongImprint the query is first
 * rewritten by withWrongImprint, so the granted token covers other data. Failures of the service
 * itself throw through checkOpenSsl.
 */
#include "services/TimeStampResponder.h"

#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/rand.h>

#include "pki/openssl/OpenSslError.h"

namespace zv::testsvc {
namespace {

using zv::pki::checkOpenSsl;

// The TSA policy of this test service (the example OID of OpenSSL's docs).
constexpr const char* kPolicyOid = "1.2.3.4.1";

const EVP_MD* digest(int nid) {
    // Engine digests are reachable only through the legacy getters.
    const EVP_MD* md = EVP_get_digestbynid(nid);
    // Throws when no GOST digest is registered for the NID, so a missing engine stops the response
    // instead of producing one.
    checkOpenSsl(md != nullptr, "GOST digest not available");
    return md;
}

ASN1_INTEGER* randomSerial(TS_RESP_CTX*, void*) {
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return nullptr;
    // Clearing the top bit keeps the 64-bit value non-negative as a DER INTEGER. A RAND failure
    // returns no serial, as refuse does.
    bytes[0] &= 0x7f;
    BignumPtr bn(BN_bin2bn(bytes, sizeof bytes, nullptr));
    return bn ? BN_to_ASN1_INTEGER(bn.get(), nullptr) : nullptr;
}

// OpenSSL's documented way for a serial callback to refuse: set the status
// and return no serial; the response keeps that status and carries no token.
ASN1_INTEGER* refuse(TS_RESP_CTX* ctx, void*) {
    TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, "request rejected by the test service");
    TS_RESP_CTX_add_failure_info(ctx, TS_INFO_UNACCEPTED_POLICY);
    return nullptr;
}

// The same request with every imprint byte inverted: a token for other data.
std::string withWrongImprint(std::string_view query) {
    const auto* p = reinterpret_cast<const unsigned char*>(query.data());
    // d2i advances p past what it parsed; a query that does not parse as a TimeStampReq is passed
    // on unchanged.
    TsReqPtr req(d2i_TS_REQ(nullptr, &p, static_cast<long>(query.size())));
    if (!req) {
        // The parse error is dropped from OpenSSL's queue so it is not mistaken later for a
        // failure of the service.
        ERR_clear_error();
        return std::string(query);  // let the normal path reject it
    }
    TS_MSG_IMPRINT* imprint = TS_REQ_get_msg_imprint(req.get());
    ASN1_OCTET_STRING* hashed = TS_MSG_IMPRINT_get_msg(imprint);
    std::string bytes(reinterpret_cast<const char*>(ASN1_STRING_get0_data(hashed)),
                      static_cast<std::size_t>(ASN1_STRING_length(hashed)));
    // Bitwise NOT keeps the length, so the imprint still has the size of its hash; for example,
    // 0x00 becomes 0xff and 0x5a becomes 0xa5.
    for (char& c : bytes) c = static_cast<char>(~static_cast<unsigned char>(c));
    checkOpenSsl(TS_MSG_IMPRINT_set_msg(imprint, reinterpret_cast<unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size())) == 1,
                 "TS_MSG_IMPRINT_set_msg");
    unsigned char* der = nullptr;
    // Given a null pointer, i2d allocates der itself; it is freed right after the copy into out.
    const int len = i2d_TS_REQ(req.get(), &der);
    checkOpenSsl(len > 0, "i2d_TS_REQ");
    std::string out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(len));
    OPENSSL_free(der);
    return out;
}

}  // namespace

TimeStampResponder::TimeStampResponder(const PkiDirectory& pki) : pki_(pki) {}

std::string TimeStampResponder::respond(std::string_view query, Mode mode) const {
    // All three files are read on each call, so a regenerated PKI takes effect on the next
    // request.
    X509Ptr signer = pki_.certificate("tsa");
    EvpPkeyPtr key = pki_.privateKey("tsa");
    X509StackPtr chain(sk_X509_new_null());
    checkOpenSsl(chain != nullptr, "sk_X509_new_null");
    X509Ptr ca = pki_.certificate("ca");
    checkOpenSsl(sk_X509_push(chain.get(), ca.get()) > 0, "sk_X509_push");
    // Released only after the push succeeded; if the push throws, ca still frees the certificate.
    ca.release();  // owned by the stack now

    TsRespCtxPtr ctx(TS_RESP_CTX_new());
    checkOpenSsl(ctx != nullptr, "TS_RESP_CTX_new");
    checkOpenSsl(TS_RESP_CTX_set_signer_cert(ctx.get(), signer.get()) == 1, "TS_RESP_CTX_set_signer_cert");
    checkOpenSsl(TS_RESP_CTX_set_signer_key(ctx.get(), key.get()) == 1, "TS_RESP_CTX_set_signer_key");
    // The response is always signed with the 256-bit GOST R 34.11-2012 hash, whatever hash the
    // client used for its imprint.
    checkOpenSsl(TS_RESP_CTX_set_signer_digest(ctx.get(), digest(NID_id_GostR3411_2012_256)) == 1,
                 "TS_RESP_CTX_set_signer_digest");
    checkOpenSsl(TS_RESP_CTX_set_certs(ctx.get(), chain.get()) == 1, "TS_RESP_CTX_set_certs");
    Asn1ObjectPtr policy(OBJ_txt2obj(kPolicyOid, 1));
    checkOpenSsl(policy != nullptr && TS_RESP_CTX_set_def_policy(ctx.get(), policy.get()) == 1,
                 "TS_RESP_CTX_set_def_policy");
    // Only imprints made with these three GOST hashes are accepted.
    for (int nid : {NID_id_GostR3411_94, NID_id_GostR3411_2012_256, NID_id_GostR3411_2012_512})
        checkOpenSsl(TS_RESP_CTX_add_md(ctx.get(), digest(nid)) == 1, "TS_RESP_CTX_add_md");
    // Accuracy of 1 second, 0 milliseconds and 0 microseconds.
    checkOpenSsl(TS_RESP_CTX_set_accuracy(ctx.get(), 1, 0, 0) == 1, "TS_RESP_CTX_set_accuracy");
    TS_RESP_CTX_add_flags(ctx.get(), TS_TSA_NAME);
    // Rejection happens inside TS_RESP_create_response when it asks the callback for a serial, so
    // Reject needs refuse here.
    TS_RESP_CTX_set_serial_cb(ctx.get(), mode == Mode::Reject ? refuse : randomSerial, nullptr);

    // Only the imprint is changed; everything else in the query, including the nonce, is kept.
    const std::string input = mode == Mode::WrongImprint ? withWrongImprint(query) : std::string(query);
    // The memory BIO reads input in place, so input must stay alive until the response has been
    // created.
    BioPtr in(BIO_new_mem_buf(input.data(), static_cast<int>(input.size())));
    checkOpenSsl(in != nullptr, "BIO_new_mem_buf");
    TsRespPtr response(TS_RESP_create_response(ctx.get(), in.get()));
    checkOpenSsl(response != nullptr, "TS_RESP_create_response");
    // A rejection leaves OpenSSL's notes on the queue; they are not errors here.
    ERR_clear_error();

    unsigned char* der = nullptr;
    const int len = i2d_TS_RESP(response.get(), &der);
    checkOpenSsl(len > 0, "i2d_TS_RESP");
    std::string out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(len));
    OPENSSL_free(der);
    return out;
}

}  // namespace zv::testsvc
