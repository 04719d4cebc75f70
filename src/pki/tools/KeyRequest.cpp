/*
 * Makes GOST R 34.10-2012 keys and PKCS #10 requests for them through OpenSSL and the GOST engine.
 * The RequestAlgorithm picks both the key type and the matching GOST R 34.11-2012 digest, so
 * generateRequestKey and makeRequestPem must be given the same value for one request.
 */
#include "pki/tools/KeyRequest.h"

#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "pki/openssl/GostEngine.h"
#include "pki/openssl/OpenSslError.h"
#include "pki/openssl/OpenSslPtr.h"

namespace zv::pki {
namespace {

using X509NamePtr = OpenSslPtr<X509_NAME, X509_NAME_free>;
using X509ReqPtr = OpenSslPtr<X509_REQ, X509_REQ_free>;

// Any value other than Gost2012_512 maps to the 256-bit NID; digestNid follows the same rule.
int keyNid(RequestAlgorithm algorithm) {
    return algorithm == RequestAlgorithm::Gost2012_512 ? NID_id_GostR3410_2012_512 : NID_id_GostR3410_2012_256;
}

int digestNid(RequestAlgorithm algorithm) {
    return algorithm == RequestAlgorithm::Gost2012_512 ? NID_id_GostR3411_2012_512 : NID_id_GostR3411_2012_256;
}

}  // namespace

std::optional<RequestAlgorithm> parseRequestAlgorithm(std::string_view text) {
    if (text == "2012-256") return RequestAlgorithm::Gost2012_256;
    if (text == "2012-512") return RequestAlgorithm::Gost2012_512;
    return std::nullopt;
}

const char* requestAlgorithmName(RequestAlgorithm algorithm) {
    return algorithm == RequestAlgorithm::Gost2012_512 ? "GOST R 34.10-2012 512" : "GOST R 34.10-2012 256";
}

PrivateKey generateRequestKey(RequestAlgorithm algorithm) {
    ENGINE* engine = gostEngine();
    const EvpPkeyCtxPtr context(EVP_PKEY_CTX_new_id(keyNid(algorithm), engine));
    checkOpenSsl(context != nullptr, "the GOST engine cannot make this key");
    checkOpenSsl(EVP_PKEY_keygen_init(context.get()) == 1, "the key cannot be made");
    // The parameter set is sent by name to the engine; a result of 0 or below means it refused "A"
    // for this key type.
    checkOpenSsl(EVP_PKEY_CTX_ctrl_str(context.get(), "paramset", "A") > 0, "the key's parameter set is refused");
    EVP_PKEY* key = nullptr;
    checkOpenSsl(EVP_PKEY_keygen(context.get(), &key) == 1, "the key cannot be made");
    return PrivateKey(key);
}

std::string makeRequestPem(const PrivateKey& key, RequestAlgorithm algorithm, const RequestSubject& subject) {
    // Each OpenSSL object here sits in an owning pointer, so a throw from any later check frees
    // the request, the name and the BIO.
    const X509ReqPtr request(X509_REQ_new());
    checkOpenSsl(request != nullptr, "the request cannot be made");
    const X509NamePtr name(subjectName(subject));
    checkOpenSsl(X509_REQ_set_version(request.get(), X509_REQ_VERSION_1) == 1 &&
                     X509_REQ_set_subject_name(request.get(), name.get()) == 1 &&
                     X509_REQ_set_pubkey(request.get(), key.get()) == 1,
                 "the request cannot be made");
    const EVP_MD* digest = EVP_get_digestbynid(digestNid(algorithm));
    checkOpenSsl(digest != nullptr, "the GOST R 34.11-2012 digest is not available");
    // X509_REQ_sign returns the signature length on success, hence the test for a positive value.
    checkOpenSsl(X509_REQ_sign(request.get(), key.get(), digest) > 0, "the request cannot be signed");

    const BioPtr bio(BIO_new(BIO_s_mem()));
    checkOpenSsl(bio != nullptr && PEM_write_bio_X509_REQ(bio.get(), request.get()) == 1,
                 "the request cannot be written");
    char* data = nullptr;
    // The memory BIO's data is not NUL-terminated, so its length is used; a negative length yields
    // an empty string.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size > 0 ? size : 0));
}

}  // namespace zv::pki
