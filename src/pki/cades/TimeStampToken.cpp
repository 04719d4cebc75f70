/*
 * Imports an RFC 3161 time-stamp token from DER and keeps its parsed SignedData, its TSTInfo and
 * its generation time. It can lay out the token's fields for display or check the token against
 * the data it stamps. import decodes once and rejects anything that is not exactly one signed
 * token with a usable time. fields and description only read the stored TSTInfo. check compares
 * the imprint first, then has OpenSSL verify the signature and chain against the caller's roots at
 * the token's time. When the chain fails, it verifies again against the token's own certificates
 * to tell an untrusted authority from a bad signature.
 */
#include "pki/cades/TimeStampToken.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "pki/cades/CadesError.h"
#include "pki/cades/CmsHandles.h"
#include "pki/openssl/GostEngine.h"
#include "pki/openssl/OpenSslError.h"
#include "pki/openssl/OpenSslPtr.h"
#include "zvlib/Hex.h"
#include "zvlib/WinError.h"

namespace zv::pki::cades {
namespace {

namespace win = Zarvena::win;

// Clears OpenSSL's error queue before throwing, so stale errors are not picked up by a later call.
[[noreturn]] void badToken(const std::string& what) {
    ERR_clear_error();
    throw CadesError(win::TSP_E_BAD_TOKEN, what);
}

// Tries the exact GeneralizedTime text first to keep the fraction of a second. Otherwise it falls
// back to OpenSSL's calendar breakdown. A null time gives nullopt.
std::optional<Zarvena::CDateTime> timeOf(const ASN1_GENERALIZEDTIME* time) {
    if (time == nullptr) return std::nullopt;
    const std::string text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)),
                           static_cast<std::size_t>(ASN1_STRING_length(time)));
    if (auto parsed = Zarvena::CDateTime::fromGeneralizedTime(text)) return parsed;
    // Finer fractions than microseconds and the like: keep the second.
    std::tm tm{};
    if (ASN1_TIME_to_tm(time, &tm) != 1) return std::nullopt;
    // timegm reads the broken-down fields as UTC, where mktime would apply the local zone.
    return Zarvena::CDateTime::fromUnix(static_cast<std::int64_t>(::timegm(&tm)));
}

// Writes the big-endian magnitude as hex, with a minus sign for negative values; for example, -256
// gives -0100. Zero has no bytes and is written as 00. A null or unconvertible value gives an
// empty string.
std::string integerHex(const ASN1_INTEGER* value) {
    if (value == nullptr) return {};
    BignumPtr bn(ASN1_INTEGER_to_BN(value, nullptr));
    if (!bn) return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(BN_num_bytes(bn.get())));
    BN_bn2bin(bn.get(), bytes.data());
    std::string text = bytes.empty() ? "00" : zv::toHex(bytes);
    return BN_is_negative(bn.get()) ? "-" + text : text;
}

std::string oidText(const ASN1_OBJECT* oid) {
    if (oid == nullptr) return {};
    char buf[128];
    // The flag 1 asks for the numeric dotted form, never a short name. A result that fills or
    // overflows the buffer gives an empty string rather than a truncated identifier.
    const int n = OBJ_obj2txt(buf, sizeof buf, oid, 1);
    return n > 0 && static_cast<std::size_t>(n) < sizeof buf ? std::string(buf, static_cast<std::size_t>(n))
                                                             : std::string();
}

std::string bioText(BIO* bio) {
    char* data = nullptr;
    // A memory BIO's contents are not NUL-terminated, so the returned length bounds the copy.
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

std::string generalNameText(const GENERAL_NAME* name) {
    if (name == nullptr) return {};
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio) return {};
    if (name->type == GEN_DIRNAME) {
        // Directory names print in RFC 2253 form. Clearing ESC_MSB leaves bytes above 0x7F as they
        // are instead of escaping each one.
        X509_NAME_print_ex(bio.get(), name->d.directoryName, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    } else {
        // Other name forms go through OpenSSL's generic printer, which keeps its type prefix (for
        // example "DNS:").
        GENERAL_NAME_print(bio.get(), const_cast<GENERAL_NAME*>(name));
    }
    return bioText(bio.get());
}

std::string accuracyText(const TS_ACCURACY* accuracy) {
    if (accuracy == nullptr) return {};
    std::string text;
    // Each present part is appended, with a space only between parts. Absent parts leave no gap,
    // so a token with only micros gives "N us".
    const auto part = [&text](const ASN1_INTEGER* value, const char* unit) {
        if (value == nullptr) return;
        if (!text.empty()) text += ' ';
        text += std::to_string(ASN1_INTEGER_get(value)) + ' ' + unit;
    };
    part(TS_ACCURACY_get_seconds(accuracy), "s");
    part(TS_ACCURACY_get_millis(accuracy), "ms");
    part(TS_ACCURACY_get_micros(accuracy), "us");
    return text;
}

std::string timeText(const Zarvena::CDateTime& time) {
    // The calendar fields come from gmtime_r on whole seconds. The microseconds come from the
    // CDateTime itself, since time_t has none.
    const std::time_t secs = static_cast<std::time_t>(time.unixSeconds());
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06u UTC", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, time.microseconds());
    return buf;
}

X509Ptr decodeCertificate(const std::vector<std::uint8_t>& der) {
    // d2i_X509 takes a long length, so larger buffers are refused before the cast. A parse failure
    // clears the queue and yields null, which lets check skip bad trust entries.
    if (der.size() > static_cast<std::size_t>(LONG_MAX)) return nullptr;
    const unsigned char* p = der.data();
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert) ERR_clear_error();
    return cert;
}

// Which error of OpenSSL's time-stamp verification is a matter of trust
// rather than of the signature itself.
bool untrustedIn(unsigned long error) {
    // Only the time-stamp library's certificate-verify reason counts as trust. Every other error,
    // from any library, counts against the signature.
    return ERR_GET_LIB(error) == ERR_LIB_TS && ERR_GET_REASON(error) == TS_R_CERTIFICATE_VERIFY_ERROR;
}

// OpenSSL's check of the token's signature, its signing-certificate
// attribute and its signer's chain (usage time stamping) to the store.
bool verifyToken(PKCS7* token, X509StorePtr store, X509StackPtr untrusted) {
    TsVerifyCtxPtr ctx(TS_VERIFY_CTX_new());
    checkOpenSsl(ctx != nullptr, "out of memory");
    // Checks the TSTInfo version and the signature with its chain. No imprint, nonce or TSA name
    // is compared here, because check compares the imprint itself.
    TS_VERIFY_CTX_set_flags(ctx.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE);
    // The context takes ownership of the store and the stack and frees them with itself, hence
    // release().
    TS_VERIFY_CTX_set_store(ctx.get(), store.release());
    if (untrusted) TS_VERIFY_CTX_set_certs(ctx.get(), untrusted.release());
    // Earlier errors are cleared so that afterwards the queue holds only this verification's
    // errors, which check then inspects.
    ERR_clear_error();
    return TS_RESP_verify_token(ctx.get(), token) == 1;
}

}  // namespace

// der holds the imported bytes verbatim. token owns the parsed SignedData, and info owns the
// TSTInfo decoded from it. time is the decoded generation time, kept so time() needs no reparsing.
struct TimeStampToken::Impl {
    std::vector<std::uint8_t> der;
    Pkcs7Ptr token;
    TstInfoPtr info;
    Zarvena::CDateTime time;
};

TimeStampToken::TimeStampToken(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TimeStampToken::~TimeStampToken() = default;
TimeStampToken::TimeStampToken(TimeStampToken&&) noexcept = default;
TimeStampToken& TimeStampToken::operator=(TimeStampToken&&) noexcept = default;

TimeStampToken TimeStampToken::import(std::span<const std::uint8_t> der) {
    gostEngine();
    if (der.empty() || der.size() > static_cast<std::size_t>(LONG_MAX)) badToken("no time-stamp token");
    auto impl = std::make_unique<Impl>();
    const unsigned char* p = der.data();
    impl->token.reset(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
    // p must land exactly at the end; any trailing bytes after the token make import fail.
    if (!impl->token || p != der.data() + der.size()) badToken("the time-stamp token cannot be decoded");
    if (!PKCS7_type_is_signed(impl->token.get())) badToken("the time-stamp token is not signed data");
    // Decodes the SignedData's content as a TSTInfo; signed data that carries anything else yields
    // null.
    impl->info.reset(PKCS7_to_TS_TST_INFO(impl->token.get()));
    if (!impl->info) badToken("the time-stamp token carries no time-stamp information");
    const auto time = timeOf(TS_TST_INFO_get_time(impl->info.get()));
    if (!time) badToken("the time-stamp token's time cannot be read");
    // Times the system clock cannot hold are no times a token was made at.
    constexpr std::int64_t clockRange =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::duration::max()).count();
    // The bound is the clock's maximum in whole seconds, applied on both sides. With nanosecond
    // ticks that is about 9.2e9 seconds, roughly 292 years either side of 1970.
    if (time->unixSeconds() >= clockRange || time->unixSeconds() <= -clockRange)
        badToken("the time-stamp token's time is out of range");
    impl->time = *time;
    // The bytes are stored only after every check has passed, so every TimeStampToken has a
    // TSTInfo and a time.
    impl->der.assign(der.begin(), der.end());
    return TimeStampToken(std::move(impl));
}

const std::vector<std::uint8_t>& TimeStampToken::encoding() const { return impl_->der; }

Zarvena::CDateTime TimeStampToken::time() const { return impl_->time; }

// Reads the stored TSTInfo on every call; absent optional fields come out empty or false.
TimeStampFields TimeStampToken::fields() const {
    TS_TST_INFO* info = impl_->info.get();
    TimeStampFields f;
    f.serialNumber = integerHex(TS_TST_INFO_get_serial(info));
    f.time = impl_->time;
    f.policy = oidText(TS_TST_INFO_get_policy_id(info));
    f.tsaName = generalNameText(TS_TST_INFO_get_tsa(info));
    if (TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(info)) {
        const ASN1_OBJECT* algorithm = nullptr;
        // Only the algorithm's identifier is taken; its parameters are ignored.
        if (X509_ALGOR* algo = TS_MSG_IMPRINT_get_algo(imprint)) X509_ALGOR_get0(&algorithm, nullptr, nullptr, algo);
        f.imprintAlgorithm = oidText(algorithm);
        const int nid = algorithm != nullptr ? OBJ_obj2nid(algorithm) : NID_undef;
        // The long name is set only when OpenSSL knows the identifier. Otherwise description shows
        // the dotted form alone, and with a known name it shows "Name (dotted)".
        if (nid != NID_undef) f.imprintAlgorithmName = OBJ_nid2ln(nid);
        if (const ASN1_OCTET_STRING* value = TS_MSG_IMPRINT_get_msg(imprint))
            f.imprint.assign(ASN1_STRING_get0_data(value), ASN1_STRING_get0_data(value) + ASN1_STRING_length(value));
    }
    f.nonce = integerHex(TS_TST_INFO_get_nonce(info));
    f.accuracy = accuracyText(TS_TST_INFO_get_accuracy(info));
    f.ordering = TS_TST_INFO_get_ordering(info) != 0;
    return f;
}

std::string TimeStampToken::description() const {
    const TimeStampFields f = fields();
    std::string text;
    // An empty value prints as a dash, so every label gets a line even when its field is absent.
    const auto line = [&text](const char* label, const std::string& value) {
        text += label;
        text += ": ";
        text += value.empty() ? "-" : value;
        text += '\n';
    };
    line("Serial number", f.serialNumber);
    line("Time", timeText(f.time));
    line("Policy", f.policy);
    line("TSA", f.tsaName);
    line("Imprint algorithm", f.imprintAlgorithmName.empty()
                                  ? f.imprintAlgorithm
                                  : f.imprintAlgorithmName + " (" + f.imprintAlgorithm + ")");
    line("Imprint", zv::toHex(f.imprint));
    line("Nonce", f.nonce);
    line("Accuracy", f.accuracy);
    line("Ordering", f.ordering ? "yes" : "no");
    return text;
}

TokenCheck TimeStampToken::check(int digestNid, std::span<const std::uint8_t> data, const tsp::TspTrust& trust) const {
    gostEngine();
    // The imprint first: it binds the token to what it stamps.
    TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(impl_->info.get());
    const ASN1_OBJECT* algorithm = nullptr;
    if (imprint != nullptr && TS_MSG_IMPRINT_get_algo(imprint) != nullptr)
        X509_ALGOR_get0(&algorithm, nullptr, nullptr, TS_MSG_IMPRINT_get_algo(imprint));
    const EVP_MD* md = EVP_get_digestbynid(digestNid);
    // The imprint's algorithm must be exactly digestNid. A token made with another digest is a
    // mismatch without hashing anything, and so is a NID OpenSSL has no digest for.
    if (md == nullptr || algorithm == nullptr || OBJ_obj2nid(algorithm) != digestNid)
        return TokenCheck::ImprintMismatch;
    // EVP_MAX_MD_SIZE bounds every digest OpenSSL produces. size receives the actual length, for
    // example 32 for a 256-bit digest.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, md, nullptr) != 1) {
        ERR_clear_error();
        return TokenCheck::ImprintMismatch;
    }
    const ASN1_OCTET_STRING* value = TS_MSG_IMPRINT_get_msg(imprint);
    // The length is compared first, so memcmp never reads past either buffer.
    if (value == nullptr || static_cast<unsigned int>(ASN1_STRING_length(value)) != size ||
        std::memcmp(ASN1_STRING_get0_data(value), digest, size) != 0)
        return TokenCheck::ImprintMismatch;

    X509StorePtr store(X509_STORE_new());
    X509StackPtr untrusted(sk_X509_new_null());
    checkOpenSsl(store && untrusted, "out of memory");
    for (const auto& der : trust.roots) {
        const X509Ptr root = decodeCertificate(der);
        // A root that cannot be decoded is skipped silently, but a decoded root the store refuses
        // throws.
        if (root) checkOpenSsl(X509_STORE_add_cert(store.get(), root.get()) == 1, "cannot add a trusted root");
    }
    for (const auto& der : trust.intermediates) {
        X509Ptr cert = decodeCertificate(der);
        // Once the push succeeds the stack owns the certificate, so the pointer gives it up; if
        // the push fails, the pointer frees it.
        if (cert && sk_X509_push(untrusted.get(), cert.get()) > 0) cert.release();
    }
    // The authority is judged when it stamped, so an archived token stays
    // good after its certificate expired.
    X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(store.get()), static_cast<time_t>(impl_->time.unixSeconds()));
    if (verifyToken(impl_->token.get(), std::move(store), std::move(untrusted))) return TokenCheck::Valid;
    bool untrustedChain = false;
    // Drains the whole queue. One certificate-verify error among them is enough to treat the
    // failure as a trust problem; otherwise it is a bad signature.
    for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error())
        untrustedChain = untrustedChain || untrustedIn(e);
    if (!untrustedChain) return TokenCheck::BadSignature;

    // OpenSSL stops at the chain; whether the signature itself holds decides
    // between an untrusted authority and a broken token. Its own signer is
    // the anchor here, whenever it signed.
    X509StorePtr own(X509_STORE_new());
    checkOpenSsl(own != nullptr, "out of memory");
    // The SignedData's certificate set may be null or empty. Then sk_X509_num gives -1 or 0,
    // nothing is added, and the second verification fails as BadSignature.
    STACK_OF(X509)* certs = impl_->token->d.sign != nullptr ? impl_->token->d.sign->cert : nullptr;
    for (int i = 0; i < sk_X509_num(certs); ++i) X509_STORE_add_cert(own.get(), sk_X509_value(certs, i));
    // PARTIAL_CHAIN lets the signer's own certificate end the chain without a self-signed root.
    // NO_CHECK_TIME drops validity periods, so neither a missing root nor an expired certificate
    // decides this second run.
    X509_VERIFY_PARAM_set_flags(X509_STORE_get0_param(own.get()),
                                X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_NO_CHECK_TIME);
    const bool signatureHolds = verifyToken(impl_->token.get(), std::move(own), nullptr);
    // Leaves no errors from the two verifications in the queue for the caller.
    ERR_clear_error();
    return signatureHolds ? TokenCheck::Untrusted : TokenCheck::BadSignature;
}

}  // namespace zv::pki::cades
