/*
 * Builds a detached CMS SignedData with one signer through OpenSSL's streaming API. The
 * constructor opens a partial message, adds the signer with its ESS signing-certificate-v2
 * attribute and opens the content BIO; update() writes content through that BIO; finish() signs
 * and encodes once. Failures throw CadesError with the OpenSSL error queue appended, except a
 * token's own KeyError, which finish() rethrows.
 */
#include "pki/cades/CadesBesEncoder.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/ess.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pki/cades/CadesError.h"
#include "pki/cades/CmsHandles.h"
#include "pki/keys/KeyError.h"
#include "pki/openssl/GostEngine.h"
#include "pki/openssl/OpenSslError.h"
#include "pki/tokens/TokenSigner.h"
#include "zvlib/WinError.h"

namespace zv::pki::cades {

namespace win = Zarvena::win;

struct CadesBesEncoder::State {
    CmsPtr cms;
    BioPtr content;  // the stream the content is written into
    bool finished = false;
};

namespace {

[[noreturn]] void fail(std::uint32_t code, const std::string& what) { throw CadesError(code, withOpenSslErrors(what)); }

const EVP_MD* digestByOid(std::string_view oid) {
    // The 1 makes OpenSSL accept only the dotted numeric form, so a digest name given in place of
    // an OID fails here with NTE_BAD_ALGID.
    const Asn1ObjectPtr obj(OBJ_txt2obj(std::string(oid).c_str(), 1));
    const EVP_MD* md = obj ? EVP_get_digestbynid(OBJ_obj2nid(obj.get())) : nullptr;
    if (md == nullptr) fail(win::NTE_BAD_ALGID, "the digest is not available");
    return md;
}

// The attribute's encoding for `cert` and the digest `md`.
std::vector<unsigned char> signingCertificateV2(const EVP_MD* md, X509* cert) {
    // The final 1 makes the ESSCertIDv2 carry the issuer and serial number next to the certificate
    // hash.
    EssCertV2Ptr sc(OSSL_ESS_signing_cert_v2_new_init(md, cert, nullptr, 1));
    if (!sc) fail(win::NTE_FAIL, "the signing-certificate attribute cannot be built");
    unsigned char* der = nullptr;
    const int len = i2d_ESS_SIGNING_CERT_V2(sc.get(), &der);
    if (len <= 0) fail(win::NTE_FAIL, "the signing-certificate attribute cannot be encoded");
    const OpenSslBuffer owned(der);
    return {der, der + len};
}

void addSigningCertificateV2(CMS_SignerInfo* si, const EVP_MD* md, X509* cert,
                             std::span<const std::uint8_t> certificate) {
    // The GOST digest goes into ESSCertIDv2.hashAlgorithm; OpenSSL 3.0 has no
    // public call that adds the attribute, so encode it ourselves. The last
    // encoding is kept: a batch signs with one certificate.
    struct Last {
        std::mutex mutex;
        std::vector<std::uint8_t> certificate;
        int digest = NID_undef;
        std::vector<unsigned char> attribute;
    };
    static Last last;
    std::vector<unsigned char> attribute;
    {
        const std::lock_guard lock(last.mutex);
        // A hit needs both the same digest and a byte-identical certificate; the stored encoding
        // is copied out so it can be used after the lock is released.
        if (last.digest == EVP_MD_get_type(md) && std::ranges::equal(last.certificate, certificate))
            attribute = last.attribute;
    }
    // Empty means no hit, since a fresh encoding has at least one byte. Encoding runs unlocked, so
    // two threads may both encode, and the last to store wins.
    if (attribute.empty()) {
        attribute = signingCertificateV2(md, cert);
        const std::lock_guard lock(last.mutex);
        last.certificate.assign(certificate.begin(), certificate.end());
        last.digest = EVP_MD_get_type(md);
        last.attribute = attribute;
    }
    if (CMS_signed_add1_attr_by_NID(si, NID_id_smime_aa_signingCertificateV2, V_ASN1_SEQUENCE, attribute.data(),
                                    static_cast<int>(attribute.size())) != 1)
        fail(win::NTE_FAIL, "the signing-certificate attribute cannot be added");
}

}  // namespace

CadesBesEncoder::CadesBesEncoder(std::span<const std::uint8_t> certificate, EVP_PKEY* key, std::string_view digestOid)
    : state_(std::make_unique<State>()) {
    gostEngine();
    if (key == nullptr) fail(win::NTE_BAD_KEY, "no private key");
    const unsigned char* p = certificate.data();
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(certificate.size())));
    if (!cert) fail(win::CRYPT_E_ASN1_BADTAG, "the signer's certificate cannot be decoded");
    const EVP_MD* md = digestByOid(digestOid);

    // CMS_PARTIAL keeps the message open for the signer added next, CMS_DETACHED leaves the
    // content out of the output, CMS_BINARY stops MIME line-end translation, and CMS_STREAM defers
    // the digest to the content written later.
    const unsigned flags = CMS_PARTIAL | CMS_DETACHED | CMS_BINARY | CMS_STREAM;
    state_->cms.reset(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!state_->cms) fail(win::NTE_FAIL, "the message cannot be opened");
    CMS_SignerInfo* si =
        CMS_add1_signer(state_->cms.get(), cert.get(), key, md, CMS_PARTIAL | CMS_BINARY | CMS_NOSMIMECAP);
    if (si == nullptr) fail(win::NTE_BAD_KEY, "the signer cannot be added");
    addSigningCertificateV2(si, md, cert.get(), certificate);

    // The returned BIO chain takes the content as it is written; the message is signed only in
    // CMS_dataFinal.
    state_->content.reset(CMS_dataInit(state_->cms.get(), nullptr));
    if (!state_->content) fail(win::NTE_FAIL, "the message cannot take content");
}

CadesBesEncoder::~CadesBesEncoder() = default;

void CadesBesEncoder::update(std::span<const std::uint8_t> data) {
    if (state_->finished) fail(win::NTE_BAD_DATA, "the message is complete");
    std::size_t done = 0;
    while (done < data.size()) {
        // BIO_write takes an int length, so data goes in pieces of at most 1 GiB: 2.5 GiB becomes
        // 1, 1 and 0.5 GiB. A short write only advances done by what was taken.
        const std::size_t chunk = std::min<std::size_t>(data.size() - done, 1u << 30);
        const int written = BIO_write(state_->content.get(), data.data() + done, static_cast<int>(chunk));
        if (written <= 0) fail(win::NTE_FAIL, "the content cannot be added");
        done += static_cast<std::size_t>(written);
    }
}

std::vector<std::uint8_t> CadesBesEncoder::finish() {
    if (state_->finished) fail(win::NTE_BAD_DATA, "the message is complete");
    // Set before signing, so a finish() that throws cannot be retried; the encoder is spent either
    // way.
    state_->finished = true;
    // Discards any token failure left from before, so one taken after CMS_dataFinal belongs to
    // this signing.
    takeTokenSignFailure();
    if (CMS_dataFinal(state_->cms.get(), state_->content.get()) != 1) {
        // A key on a token says why it did not sign (removed, locked, ...).
        if (std::optional<KeyError> failure = takeTokenSignFailure()) {
            // The token's KeyError names the cause, so the generic OpenSSL queue is cleared rather
            // than left behind.
            ERR_clear_error();
            throw *failure;
        }
        fail(win::NTE_FAIL, "the message cannot be signed");
    }
    state_->content.reset();
    return encodeCms(state_->cms.get());
}

}  // namespace zv::pki::cades
