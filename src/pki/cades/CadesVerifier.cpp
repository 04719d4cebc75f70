/*
 * Verifies signer 0 of a detached CMS signature. The constructor decodes the message, picks signer
 * 0 and starts a running digest in that signer's digest algorithm. update feeds content into the
 * digest, and checkSignature finishes a copy of it, so more content can follow any verification.
 * verify runs its checks in a fixed order: certificate lookup, digest and signature, form
 * attributes, signing-certificate attribute, signature time stamps, X-Long values through
 * checkXLong, and then the signer's chain. The first check that fails decides the status. State
 * holds the decoded message, signer 0, the digest and, when there is no signer, the code that
 * requireSigner throws.
 */
#include "pki/cades/CadesVerifier.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <optional>

#include "pki/cades/CadesError.h"
#include "pki/cades/CadesType.h"
#include "pki/cades/CadesVerifierChecks.h"
#include "pki/cades/CadesVerifierXLong.h"
#include "pki/cades/CmsHandles.h"
#include "pki/cades/TimeStampToken.h"
#include "pki/chain/ChainEngine.h"
#include "pki/chain/TrustStatus.h"
#include "pki/openssl/GostEngine.h"
#include "pki/openssl/OpenSslError.h"
#include "zvlib/WinError.h"

namespace zv::pki::cades {
namespace {

namespace win = Zarvena::win;

// The OpenSSL error queue is emptied before throwing, so no stale entries are left behind for the
// caller.
[[noreturn]] void fail(std::uint32_t code, const std::string& what) {
    ERR_clear_error();
    throw CadesError(code, what);
}

// A definite outer length that reaches past the bytes means the message was
// cut short (the decoder would only say it is not CMS).
bool truncated(std::span<const std::uint8_t> bytes) {
    // Only a SEQUENCE can be a CMS message; anything else is simply not one.
    if (bytes.empty() || bytes[0] != 0x30) return false;
    // A lone 0x30 byte has no length octet, so the message stops inside its own header.
    if (bytes.size() < 2) return true;
    std::size_t length = bytes[1];
    std::size_t header = 2;
    if (length == 0x80) return false;  // indefinite: the decoder finds the end
    if (length & 0x80) {
        const std::size_t octets = length & 0x7F;
        // The count of length octets is capped below sizeof(size_t), so the shift loop cannot
        // overflow. With an 8-byte size_t, up to 7 octets are read; with more, the function
        // returns false and the decoder decides.
        if (octets > sizeof(std::size_t) - 1) return false;
        if (bytes.size() < 2 + octets) return true;
        length = 0;
        // Example: 30 82 01 00 gives octets 2, length 0x0100 = 256 and header 4. In a 100-byte
        // buffer, 256 > 96, so the message is truncated.
        for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | bytes[2 + i];
        header += octets;
    }
    return length > bytes.size() - header;
}

// An empty span returns true, so a message with nothing after it passes the trailing-bytes check.
bool allZero(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        if (b != 0) return false;
    }
    return true;
}

// A null string gives an empty span. Otherwise the span views the OpenSSL-owned bytes and is valid
// only while that string lives.
std::span<const std::uint8_t> bytesOf(const ASN1_STRING* s) {
    if (s == nullptr) return {};
    return {ASN1_STRING_get0_data(s), static_cast<std::size_t>(ASN1_STRING_length(s))};
}

// The empty test avoids calling memcmp with the null data pointers that empty spans may have.
bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Leaves signerCertificate and chainStatus at their defaults; used when no signer certificate is
// found.
CadesVerification outcome(std::int32_t status, std::string detail) {
    CadesVerification v;
    v.status = status;
    v.detail = std::move(detail);
    return v;
}

}  // namespace

// Tests bit groups in priority order, so the first matching group wins. Example: NotTimeValid |
// RevocationStatusUnknown gives CadesNotTimeValid (3), because the time test comes before the
// revocation-unknown fallback.
std::int32_t cadesStatusOfChain(std::uint32_t trustStatus) {
    constexpr std::uint32_t revocationUnknown = TrustRevocationStatusUnknown | TrustIsOfflineRevocation;
    if (trustStatus == TrustNoError) return CadesSuccess;
    if (trustStatus & TrustIsRevoked) return CadesRevoked;
    if (trustStatus & (TrustIsUntrustedRoot | TrustIsPartialChain)) return CadesUntrustedChain;
    if (trustStatus & (TrustIsNotTimeValid | TrustIsNotTimeNested)) return CadesNotTimeValid;
    if (trustStatus & (TrustIsNotValidForUsage | TrustInvalidExtension)) return CadesNotValidForUsage;
    // Any bit other than the two revocation-unknown bits is a chain fault. Only when those two
    // bits alone remain is the result RevocationUnknown.
    if (trustStatus & ~revocationUnknown) return CadesChainInvalid;
    return CadesRevocationUnknown;
}

// Every member works on signer 0 alone. signer and noSigner are set once by the constructor, and
// digest advances with each update call.
struct CadesVerifier::State {
    CmsPtr cms;
    CMS_SignerInfo* signer = nullptr;  // signer 0; null for a message without one
    std::uint32_t noSigner = 0;        // why there is none
    int digestNid = NID_undef;
    const EVP_MD* md = nullptr;  // null when OpenSSL has no such digest
    EvpMdCtxPtr digest;

    void requireSigner() const {
        if (signer == nullptr) fail(noSigner, "the message has no signer to examine");
    }

    std::vector<std::uint8_t> contentDigest() const {
        // Finish a copy: the running digest goes on for later content.
        EvpMdCtxPtr copy(EVP_MD_CTX_new());
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (!copy || EVP_MD_CTX_copy_ex(copy.get(), digest.get()) != 1 ||
            EVP_DigestFinal_ex(copy.get(), value, &size) != 1)
            fail(win::NTE_FAIL, "the content digest cannot be computed");
        return std::vector<std::uint8_t>(value, value + size);
    }

    std::uint32_t checkSignature(X509* cert) const;
    X509Ref findSignerCertificate(std::span<const std::uint8_t> candidate) const;
    std::vector<X509Ref> messageCertificates() const;
};

// Reports failures as codes instead of throwing; only contentDigest can throw. The checks run in
// order: no signer gives noSigner, an unknown digest gives NTE_BAD_ALGID, and then one of the two
// signature paths below is taken.
std::uint32_t CadesVerifier::State::checkSignature(X509* cert) const {
    if (signer == nullptr) return noSigner;
    if (md == nullptr) return win::NTE_BAD_ALGID;
    const std::vector<std::uint8_t> computed = contentDigest();

    if (CMS_signed_get_attr_count(signer) > 0) {
        // The signature covers the signed attributes; the content is bound
        // to them by the message digest.
        const auto* signedDigest = static_cast<const ASN1_OCTET_STRING*>(
            CMS_signed_get0_data_by_OBJ(signer, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
        // lastpos -3 makes OpenSSL return null when the messageDigest attribute occurs more than
        // once or has other than one value. Such an attribute counts as missing.
        ERR_clear_error();
        if (signedDigest == nullptr) return win::CRYPT_E_AUTH_ATTR_MISSING;
        if (!same(bytesOf(signedDigest), computed)) return win::CRYPT_E_HASH_VALUE;
        // Binds the given certificate, so CMS_SignerInfo_verify uses its key whatever the signer
        // identifier names.
        CMS_SignerInfo_set1_signer_cert(signer, cert);
        const int verified = CMS_SignerInfo_verify(signer);
        ERR_clear_error();
        if (verified == 1) return 0;
        // 0 means the signature failed. A negative value means the check could not run, which is
        // reported as a message error.
        return verified == 0 ? win::NTE_BAD_SIGNATURE : win::CRYPT_E_MSG_ERROR;
    }

    // Without signed attributes the signature is over the content digest.
    EVP_PKEY* key = X509_get0_pubkey(cert);
    // A certificate without a usable key leaves ctx null and is reported as NTE_BAD_ALGID.
    EvpPkeyCtxPtr ctx(key != nullptr ? EVP_PKEY_CTX_new(key, nullptr) : nullptr);
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_signature_md(ctx.get(), md) <= 0) {
        ERR_clear_error();
        return win::NTE_BAD_ALGID;
    }
    const std::span<const std::uint8_t> signature = bytesOf(CMS_SignerInfo_get0_signature(signer));
    // The precomputed content digest is passed as the input. The md set on ctx tells the key's
    // scheme which hash produced it.
    const int verified =
        EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), computed.data(), computed.size());
    ERR_clear_error();
    return verified == 1 ? 0 : win::NTE_BAD_SIGNATURE;
}

// Returns an empty vector when the message carries no certificates, because the null stack skips
// the loop.
std::vector<X509Ref> CadesVerifier::State::messageCertificates() const {
    std::vector<X509Ref> result;
    X509StackPtr certs(CMS_get1_certs(cms.get()));
    for (int i = 0; certs && i < sk_X509_num(certs.get()); ++i)
        result.push_back(X509Ref::share(sk_X509_value(certs.get(), i)));
    ERR_clear_error();
    return result;
}

// Certificates in the message are tried before candidate. The candidate is used only if it matches
// the signer identifier, and bytes that do not decode are ignored. An empty X509Ref means no match
// was found.
X509Ref CadesVerifier::State::findSignerCertificate(std::span<const std::uint8_t> candidate) const {
    for (const X509Ref& cert : messageCertificates()) {
        if (CMS_SignerInfo_cert_cmp(signer, cert.get()) == 0) return cert;
    }
    if (!candidate.empty()) {
        try {
            X509Ref cert = X509Ref::fromDer(candidate);
            if (CMS_SignerInfo_cert_cmp(signer, cert.get()) == 0) return cert;
        } catch (const OpenSslError&) {
            // Not a certificate: no candidate.
        }
    }
    ERR_clear_error();
    return {};
}

CadesVerifier::CadesVerifier(std::span<const std::uint8_t> message) : state_(std::make_unique<State>()) {
    gostEngine();
    // d2i_CMS_ContentInfo takes its length as long, so a larger input could not be passed to it.
    if (message.size() > static_cast<std::size_t>(LONG_MAX))
        fail(win::CRYPT_E_ASN1_LARGE, "the signature is too large");
    // This runs before decoding, so a cut-short message gives CRYPT_E_ASN1_EOD instead of the
    // decoder's generic BADTAG.
    if (truncated(message)) fail(win::CRYPT_E_ASN1_EOD, "the signature is cut short");
    const unsigned char* p = message.data();
    // d2i advances p past the decoded message. The trailing-bytes check below relies on that
    // position.
    state_->cms.reset(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(message.size())));
    if (!state_->cms) fail(win::CRYPT_E_ASN1_BADTAG, "the signature is not a CMS message");
    // A PDF's signature placeholder is padded with zeros after the message.
    if (!allZero(message.subspan(static_cast<std::size_t>(p - message.data()))))
        fail(win::CRYPT_E_ASN1_CORRUPT, "other data follows the CMS message");

    // A message that decodes but is not signed data still constructs. Calls that need a signer
    // then throw the recorded code.
    if (OBJ_obj2nid(CMS_get0_type(state_->cms.get())) != NID_pkcs7_signed) {
        state_->noSigner = win::CRYPT_E_INVALID_MSG_TYPE;
        return;
    }
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(state_->cms.get());
    if (signers == nullptr || sk_CMS_SignerInfo_num(signers) < 1) {
        state_->noSigner = win::CRYPT_E_NO_SIGNER;
        return;
    }
    // Only the first SignerInfo is ever examined; any further signers are ignored.
    state_->signer = sk_CMS_SignerInfo_value(signers, 0);
    X509_ALGOR* algorithm = nullptr;
    CMS_SignerInfo_get0_algs(state_->signer, nullptr, nullptr, &algorithm, nullptr);
    const ASN1_OBJECT* oid = nullptr;
    if (algorithm != nullptr) X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    state_->digestNid = oid != nullptr ? OBJ_obj2nid(oid) : NID_undef;
    // An unknown digest leaves md and digest null. update then skips content, and checkSignature
    // returns NTE_BAD_ALGID.
    state_->md = state_->digestNid != NID_undef ? EVP_get_digestbynid(state_->digestNid) : nullptr;
    if (state_->md != nullptr) {
        state_->digest.reset(EVP_MD_CTX_new());
        if (!state_->digest || EVP_DigestInit_ex(state_->digest.get(), state_->md, nullptr) != 1)
            fail(win::NTE_FAIL, "the content digest cannot be started");
    }
    ERR_clear_error();
}

CadesVerifier::~CadesVerifier() = default;

bool CadesVerifier::isType(int type) const {
    state_->requireSigner();
    return hasCadesType(state_->signer, type);
}

std::vector<std::vector<std::uint8_t>> CadesVerifier::signatureTimeStamps() const {
    state_->requireSigner();
    return signatureTimeStampTokens(state_->signer);
}

void CadesVerifier::update(std::span<const std::uint8_t> content) {
    // A digest nobody has is judged at verification; the content is not needed.
    if (!state_->digest || content.empty()) return;
    if (EVP_DigestUpdate(state_->digest.get(), content.data(), content.size()) != 1)
        fail(win::NTE_FAIL, "the content cannot be hashed");
}

// A certificate that does not decode is returned as CRYPT_E_ASN1_BADTAG. An NTE_FAIL thrown by
// contentDigest still propagates.
std::uint32_t CadesVerifier::verifySignature(std::span<const std::uint8_t> certificate) const {
    try {
        const X509Ref cert = X509Ref::fromDer(certificate);
        return state_->checkSignature(cert.get());
    } catch (const OpenSslError&) {
        return win::CRYPT_E_ASN1_BADTAG;
    }
}

CadesVerification CadesVerifier::verify(int type, const ChainEngine& chains, const tsp::TspTrust& authorities,
                                        std::span<const std::uint8_t> candidate) const {
    state_->requireSigner();
    CMS_SignerInfo* signer = state_->signer;

    // A missing certificate ends verification before any digest or signature work.
    const X509Ref signerCertificate = state_->findSignerCertificate(candidate);
    if (!signerCertificate) return outcome(CadesSignerCertificateMissing, "the signer's certificate is not available");
    const std::uint32_t signature = state_->checkSignature(signerCertificate.get());
    CadesVerification result;
    result.signerCertificate = signerCertificate.der();
    // failWith returns a copy of result, so signerCertificate stays set in every later failure
    // outcome.
    const auto failWith = [&result](std::int32_t status, std::string detail) {
        result.status = status;
        result.detail = std::move(detail);
        return result;
    };
    if (signature != 0) return failWith(CadesSignatureInvalid, "the message digest or the signature does not hold");
    if (!hasCadesType(signer, type))
        return failWith(CadesAttributeInvalid, "the signature lacks attributes of its form");
    std::string detail;
    if (!signingCertificateNames(signer, signerCertificate.get(), detail))
        return failWith(CadesAttributeInvalid, detail);

    const std::vector<X509Ref> messageCertificates = state_->messageCertificates();
    // A copy of the caller's trust, with the message certificates appended as intermediates. It
    // serves every signature time stamp and the CAdES-C time stamp.
    tsp::TspTrust authorityTrust = authorities;
    for (const X509Ref& cert : messageCertificates) authorityTrust.intermediates.push_back(cert.der());

    // A time-stamp authority that is not trusted is reported only when the
    // signature is otherwise intact (12 before 9).
    std::optional<std::string> untrustedAuthority;
    std::optional<Zarvena::CDateTime> stampTime;
    // BES checks no time stamps, so stampTime stays empty and the chain is judged at the current
    // time.
    if (type == kCadesT || type == kCadesXLongType1) {
        std::vector<std::vector<std::uint8_t>> tokens;
        try {
            tokens = signatureTimeStampTokens(signer);
        } catch (const CadesError& e) {
            return failWith(CadesAttributeInvalid, e.what());
        }
        const std::span<const std::uint8_t> signatureValue = bytesOf(CMS_SignerInfo_get0_signature(signer));
        // Each token must decode, stamp the signature value and hold its TSA signature, or status
        // 12 is returned at once. An untrusted authority is only noted, so later tokens are still
        // checked for 12.
        for (const auto& der : tokens) {
            std::optional<TimeStampToken> token;
            try {
                token.emplace(TimeStampToken::import(der));
            } catch (const CadesError&) {
                return failWith(CadesAttributeInvalid, "a signature time stamp is not a time-stamp token");
            }
            switch (token->check(state_->digestNid, signatureValue, authorityTrust)) {
                case TokenCheck::Valid:
                    break;
                case TokenCheck::ImprintMismatch:
                    return failWith(CadesAttributeInvalid, "a signature time stamp stamps other data");
                case TokenCheck::BadSignature:
                    return failWith(CadesAttributeInvalid, "a signature time stamp's signature does not hold");
                case TokenCheck::Untrusted:
                    if (!untrustedAuthority) untrustedAuthority = "a signature time stamp's authority is not trusted";
                    break;
            }
            // Only the first token's time is kept, in message order, even when its authority was
            // not trusted.
            if (!stampTime) stampTime = token->time();
        }
    }

    ChainOptions options;
    options.revocation = RevocationScope::ChainExcludeRoot;
    std::vector<X509Ref> extra = messageCertificates;
    if (type == kCadesXLongType1) {
        XLongCheck xlong = checkXLong(signer, state_->digestNid, authorityTrust);
        // An untrusted CAdES-C authority is recorded only when no signature time stamp was
        // untrusted already, so the first message is kept.
        if (xlong.status == CadesTimeStampUntrusted && !untrustedAuthority) untrustedAuthority = xlong.detail;
        if (xlong.status != CadesSuccess && xlong.status != CadesTimeStampUntrusted)
            return failWith(xlong.status, xlong.detail);
        // Judged from what the signature carries, as it was when stamped.
        options.onlineRevocation = false;
        options.ocspResponses = std::move(xlong.ocspResponses);
        options.crls = std::move(xlong.crls);
        extra.insert(extra.end(), xlong.certificates.begin(), xlong.certificates.end());
    }

    // Status 9 is returned only after every status-12 check has passed, and before the chain is
    // built.
    if (untrustedAuthority) return failWith(CadesTimeStampUntrusted, *untrustedAuthority);
    // The signer is judged when the signature was stamped.
    if (stampTime)
        options.checkTime = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(stampTime->unixSeconds()));

    // The chain helpers are the message certificates plus, for X-Long, the carried certificate
    // values.
    const ChainResult chain = chains.build(signerCertificate, extra, options);
    result.chainStatus = chain.errorStatus;
    // chainStatus keeps the raw TrustStatus bits even on success. Only a failure sets detail.
    result.status = cadesStatusOfChain(chain.errorStatus);
    if (result.status != CadesSuccess) result.detail = "the signer's certificate chain does not hold";
    return result;
}

}  // namespace zv::pki::cades
