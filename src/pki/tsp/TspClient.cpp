/*
 * Obtains an RFC 3161 time-stamp token over caller data. The data is hashed, a request with a
 * random nonce is built, DER-encoded and POSTed to the service, and the reply is decoded and
 * checked before the token is returned. Every failure throws TspError with a TSP_E_* code, and
 * HTTP errors are mapped to codes of their own. The checks run in a fixed order: status, then
 * nonce and imprint, then the authority's signature against the caller's roots.
 */
#include "pki/tsp/TspClient.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>

#include "pki/chain/HttpClient.h"
#include "pki/chain/HttpError.h"
#include "pki/openssl/GostEngine.h"
#include "pki/openssl/OpenSslError.h"
#include "pki/openssl/OpenSslPtr.h"
#include "pki/tsp/TspError.h"
#include "zvlib/WinError.h"

namespace zv::pki::tsp {
namespace {

namespace win = Zarvena::win;

// Never returns; every helper here uses it so that each failure carries a TSP_E_* code.
[[noreturn]] void fail(std::uint32_t code, const std::string& what) { throw TspError(code, withOpenSslErrors(what)); }

std::vector<std::uint8_t> digestOf(const EVP_MD* md, std::span<const std::uint8_t> data) {
    // The buffer starts at the largest possible digest size and is cut to the length EVP_Digest
    // wrote, e.g. 32 bytes for a 256-bit digest.
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) != 1)
        fail(win::TSP_E_BAD_REQUEST, "the message imprint cannot be computed");
    out.resize(len);
    return out;
}

Asn1IntegerPtr randomNonce() {
    std::uint8_t bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1) fail(win::TSP_E_BAD_REQUEST, "no random nonce");
    // BN_bin2bn reads the bytes big-endian, so clearing bit 7 of bytes[0] keeps the value below
    // 2^63, e.g. a first byte of 0xC3 becomes 0x43.
    bytes[0] &= 0x7F;  // keep it positive
    BignumPtr bn(BN_bin2bn(bytes, sizeof bytes, nullptr));
    if (!bn) fail(win::TSP_E_BAD_REQUEST, "no random nonce");
    Asn1IntegerPtr nonce(BN_to_ASN1_INTEGER(bn.get(), nullptr));
    if (!nonce) fail(win::TSP_E_BAD_REQUEST, "no random nonce");
    return nonce;
}

TsReqPtr buildRequest(const EVP_MD* md, const std::vector<std::uint8_t>& imprint, const ASN1_INTEGER* nonce) {
    TsReqPtr req(TS_REQ_new());
    TsMsgImprintPtr msg(TS_MSG_IMPRINT_new());
    X509AlgorPtr algo(X509_ALGOR_new());
    if (!req || !msg || !algo) fail(win::TSP_E_BAD_REQUEST, "out of memory");
    // The algorithm OID comes from the digest's NID and has NULL parameters; checkTokenContent
    // later compares the token's OID against the same NID. cert_req = 1 asks the authority to put
    // its certificate in the token, where the signer check can use it.
    if (TS_REQ_set_version(req.get(), 1) != 1 ||
        X509_ALGOR_set0(algo.get(), OBJ_nid2obj(EVP_MD_type(md)), V_ASN1_NULL, nullptr) != 1 ||
        TS_MSG_IMPRINT_set_algo(msg.get(), algo.get()) != 1 ||
        TS_MSG_IMPRINT_set_msg(msg.get(), const_cast<unsigned char*>(imprint.data()),
                               static_cast<int>(imprint.size())) != 1 ||
        TS_REQ_set_msg_imprint(req.get(), msg.get()) != 1 || TS_REQ_set_nonce(req.get(), nonce) != 1 ||
        TS_REQ_set_cert_req(req.get(), 1) != 1)
        fail(win::TSP_E_BAD_REQUEST, "the time-stamp request cannot be built");
    return req;
}

std::vector<std::uint8_t> encode(TS_REQ* req) {
    unsigned char* der = nullptr;
    // With a null output pointer, i2d allocates the buffer itself; it is copied out and then freed
    // with OPENSSL_free.
    const int len = i2d_TS_REQ(req, &der);
    if (len <= 0) fail(win::TSP_E_BAD_REQUEST, "the time-stamp request cannot be encoded");
    std::vector<std::uint8_t> out(der, der + len);
    OPENSSL_free(der);
    return out;
}

std::uint32_t httpFailureCode(const chain::HttpError& e) {
    using Kind = chain::HttpError::Kind;
    // A 401 means the credentials were refused, and any other status is a plain HTTP status
    // failure. Unreachable hosts fall through to a connect failure.
    switch (e.kind()) {
        case Kind::BadAddress:
            return win::TSP_E_BAD_ADDRESS;
        case Kind::Timeout:
            return win::TSP_E_TIMEOUT;
        case Kind::TooLarge:
            return win::TSP_E_RESPONSE_TOO_LARGE;
        case Kind::HttpStatus:
            return e.httpStatus() == 401 ? win::TSP_E_AUTH : win::TSP_E_HTTP_STATUS;
        case Kind::Unreachable:
            break;
    }
    return win::TSP_E_CONNECT;
}

std::vector<std::uint8_t> exchange(const TspService& service, const std::vector<std::uint8_t>& body) {
    chain::HttpLimits limits;
    limits.connectTimeout = service.connectTimeout;
    limits.totalTimeout = service.totalTimeout;
    // Replies are capped at 1 MiB (1 << 20 = 1048576 bytes).
    limits.maxResponseSize = std::size_t{1} << 20;
    chain::HttpClient client(limits);
    chain::HttpAuth auth{service.user, service.password};
    try {
        // Credentials are sent only when useAuthentication is set. Only HttpError is translated;
        // other exceptions pass through unchanged.
        return client.post(service.url, "application/timestamp-query", body, "application/timestamp-reply",
                           service.useAuthentication ? &auth : nullptr);
    } catch (const chain::HttpError& e) {
        throw TspError(httpFailureCode(e), std::string("time-stamp service: ") + e.what());
    }
}

X509Ptr decodeCertificate(const std::vector<std::uint8_t>& der) {
    const unsigned char* p = der.data();
    // Returns null for bytes that do not decode; callers skip such certificates without an error.
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

bool sameBytes(const ASN1_STRING* s, const std::vector<std::uint8_t>& bytes) {
    // A null string never matches. Lengths are compared first, so memcmp never reads past either
    // buffer.
    return s != nullptr && static_cast<std::size_t>(ASN1_STRING_length(s)) == bytes.size() &&
           std::memcmp(ASN1_STRING_get0_data(s), bytes.data(), bytes.size()) == 0;
}

void checkTokenContent(TS_RESP* resp, const EVP_MD* md, const std::vector<std::uint8_t>& imprint,
                       const ASN1_INTEGER* nonce) {
    TS_TST_INFO* info = TS_RESP_get_tst_info(resp);
    if (info == nullptr) fail(win::TSP_E_BAD_TOKEN, "the token carries no time-stamp information");
    const ASN1_INTEGER* answered = TS_TST_INFO_get_nonce(info);
    // A token with no nonce is rejected just like one with a different nonce.
    if (answered == nullptr || ASN1_INTEGER_cmp(answered, nonce) != 0)
        fail(win::TSP_E_NONCE_MISMATCH, "the token answers another request (nonce)");
    TS_MSG_IMPRINT* msg = TS_TST_INFO_get_msg_imprint(info);
    X509_ALGOR* algo = msg != nullptr ? TS_MSG_IMPRINT_get_algo(msg) : nullptr;
    const ASN1_OBJECT* oid = nullptr;
    if (algo != nullptr) X509_ALGOR_get0(&oid, nullptr, nullptr, algo);
    // Both the imprint's algorithm NID and its bytes must equal what was sent; a missing algorithm
    // counts as a mismatch.
    if (oid == nullptr || OBJ_obj2nid(oid) != EVP_MD_type(md) || !sameBytes(TS_MSG_IMPRINT_get_msg(msg), imprint))
        fail(win::TSP_E_IMPRINT_MISMATCH, "the token was issued for other data");
}

void checkSignature(TS_RESP* resp, const TspTrust& trust) {
    X509StorePtr store(X509_STORE_new());
    X509StackPtr untrusted(sk_X509_new_null());
    if (!store || !untrusted) fail(win::TSP_E_BAD_SIGNATURE, "out of memory");
    for (const auto& der : trust.roots) {
        X509Ptr cert = decodeCertificate(der);
        // Undecodable roots are dropped without an error.
        if (cert) X509_STORE_add_cert(store.get(), cert.get());
    }
    for (const auto& der : trust.intermediates) {
        X509Ptr cert = decodeCertificate(der);
        // After a successful push the stack owns the certificate, so the smart pointer gives it
        // up; if the push fails, the certificate is freed here.
        if (cert && sk_X509_push(untrusted.get(), cert.get()) > 0) cert.release();
    }
    TsVerifyCtxPtr ctx(TS_VERIFY_CTX_new());
    if (!ctx) fail(win::TSP_E_BAD_SIGNATURE, "out of memory");
    // Content (nonce, imprint) was checked already, with our own codes.
    TS_VERIFY_CTX_set_flags(ctx.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_SIGNER);
    // The context takes ownership of the store and the stack, hence the release calls.
    TS_VERIFY_CTX_set_store(ctx.get(), store.release());
    TS_VERIFY_CTX_set_certs(ctx.get(), untrusted.release());
    if (TS_RESP_verify_response(ctx.get(), resp) != 1)
        fail(win::TSP_E_BAD_SIGNATURE, "the time-stamp authority's signature does not verify");
}

std::vector<std::uint8_t> tokenBytes(TS_RESP* resp) {
    PKCS7* token = TS_RESP_get_token(resp);
    if (token == nullptr) fail(win::TSP_E_NO_TOKEN, "the response carries no token");
    unsigned char* der = nullptr;
    // The token is the PKCS#7 ContentInfo itself, re-encoded to DER for the caller.
    const int len = i2d_PKCS7(token, &der);
    if (len <= 0) fail(win::TSP_E_BAD_TOKEN, "the token cannot be encoded");
    std::vector<std::uint8_t> out(der, der + len);
    OPENSSL_free(der);
    return out;
}

}  // namespace

std::vector<std::uint8_t> requestTimeStamp(const TspService& service, int digestNid, std::span<const std::uint8_t> data,
                                           const TspTrust& trust) {
    if (service.url.empty()) throw TspError(win::TSP_E_NO_ADDRESS, "no time-stamp service address");
    // Called before the digest is looked up by NID.
    gostEngine();
    const EVP_MD* md = EVP_get_digestbynid(digestNid);
    if (md == nullptr) throw TspError(win::TSP_E_UNSUPPORTED_HASH, "unsupported message imprint digest");

    const std::vector<std::uint8_t> imprint = digestOf(md, data);
    const Asn1IntegerPtr nonce = randomNonce();
    const TsReqPtr req = buildRequest(md, imprint, nonce.get());
    const std::vector<std::uint8_t> answer = exchange(service, encode(req.get()));

    const unsigned char* p = answer.data();
    TsRespPtr resp(d2i_TS_RESP(nullptr, &p, static_cast<long>(answer.size())));
    if (!resp) fail(win::TSP_E_BAD_RESPONSE, "the time-stamp response cannot be decoded");
    const ASN1_INTEGER* status = TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(resp.get()));
    // A missing status reads as -1. It is refused like every status other than granted or
    // granted-with-modifications.
    const long statusValue = status != nullptr ? ASN1_INTEGER_get(status) : -1;
    if (statusValue != TS_STATUS_GRANTED && statusValue != TS_STATUS_GRANTED_WITH_MODS)
        fail(win::TSP_E_STATUS_REJECTED, "the time-stamp service refused the request");

    // Content is checked before the signature, so a reply for other data or another nonce gets its
    // own code instead of a signature failure.
    checkTokenContent(resp.get(), md, imprint, nonce.get());
    checkSignature(resp.get(), trust);
    return tokenBytes(resp.get());
}

}  // namespace zv::pki::tsp
