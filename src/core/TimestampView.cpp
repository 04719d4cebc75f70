/*
 * Builds the timestamp dialog's contents from the DER bytes of an RFC 3161 token. describe reads
 * the shown fields through TimeStampToken. It then parses the same bytes again with OpenSSL's
 * PKCS7 decoder to take out the signer certificate and the other carried certificates, which
 * describeCertificate shows with the others as path helpers. describeTimestamp rejects null or
 * empty input and turns failures that escape into a message code and error pair.
 */
#include "core/TimestampView.h"

#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "contracts/MessageCodes.h"
#include "core/CertificateList.h"
#include "core/CertificateView.h"
#include "core/ViewTexts.h"
#include "pki/PkiError.h"
#include "pki/cades/CadesError.h"
#include "pki/cades/TimeStampToken.h"
#include "pki/chain/X509Ref.h"
#include "pki/openssl/OpenSslPtr.h"
#include "zvlib/BoundaryGuard.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::core {
namespace {

namespace win = Zarvena::win;
using Shown = dialogs::Shown<dialogs::TimestampView>;

// A stack that borrows its certificates.
struct SignerStackFree {
    // Frees only the stack, not the X509 objects it points to; those stay owned by the PKCS7
    // token.
    void operator()(STACK_OF(X509) * s) const noexcept { sk_X509_free(s); }
};
using SignerStack = std::unique_ptr<STACK_OF(X509), SignerStackFree>;

// Widens each byte to one UTF-16 unit, so it is right only for ASCII text such as OIDs, serial
// numbers and policies.
std::u16string ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string hashText(const pki::cades::TimeStampFields& fields, std::int32_t language) {
    // Prefers the localized GOST name, then the token's own algorithm name, then the bare OID; a
    // found name is followed by the OID in parentheses, as in "name (1.2.3)".
    std::u16string name = gostAlgorithmName(fields.imprintAlgorithm, language);
    if (name.empty()) name = ascii(fields.imprintAlgorithmName);
    return name.empty() ? ascii(fields.imprintAlgorithm) : name + u" (" + ascii(fields.imprintAlgorithm) + u")";
}

// A certificate the token carries; none when it is no certificate of ours
// to show (the token itself was already read).
std::optional<pki::Certificate> carried(X509* certificate) {
    try {
        // A certificate that fails to decode is dropped alone rather than failing the whole view.
        return pki::Certificate::decode(pki::X509Ref::share(certificate).der());
    } catch (const pki::PkiError&) {
        return std::nullopt;
    }
}

// The token's certificates, the authority's (its signer's) first; empty
// when the token carries no signer certificate.
std::vector<pki::Certificate> tokenCertificates(std::span<const std::uint8_t> der) {
    const unsigned char* p = der.data();
    const pki::Pkcs7Ptr token(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
    if (!token || !PKCS7_type_is_signed(token.get()) || token->d.sign == nullptr) {
        // Errors OpenSSL queued while parsing are cleared so they do not turn up in later,
        // unrelated OpenSSL calls.
        ERR_clear_error();
        return {};
    }
    STACK_OF(X509)* others = token->d.sign->cert;
    // The stack borrows the token's certificates.
    const SignerStack signers(PKCS7_get0_signers(token.get(), nullptr, 0));
    // Only a token with exactly one signer yields an authority; no signer, several signers or a
    // failed lookup give none.
    X509* signer = signers && sk_X509_num(signers.get()) == 1 ? sk_X509_value(signers.get(), 0) : nullptr;
    ERR_clear_error();
    if (signer == nullptr) return {};

    std::optional<pki::Certificate> authority = carried(signer);
    if (!authority) return {};
    std::vector<pki::Certificate> certificates{std::move(*authority)};
    // sk_X509_num returns -1 for a null stack, so a token without a certificate list runs this
    // loop zero times.
    for (int i = 0; i < sk_X509_num(others); ++i) {
        X509* certificate = sk_X509_value(others, i);
        // The signer usually sits in the token's certificate list too; X509_cmp skips it so it is
        // not listed twice.
        if (X509_cmp(certificate, signer) == 0) continue;
        if (auto other = carried(certificate)) certificates.push_back(std::move(*other));
    }
    return certificates;
}

Shown describe(std::span<const std::uint8_t> der, std::int32_t language) {
    const pki::cades::TimeStampToken token = pki::cades::TimeStampToken::import(der);
    const pki::cades::TimeStampFields fields = token.fields();
    const auto name = [language](ViewText text) { return std::u16string(viewText(text, language)); };

    dialogs::TimestampView view;
    view.fields.push_back({name(ViewText::Time), formatCertificateTime(fields.time)});
    if (!fields.tsaName.empty())
        view.fields.push_back({name(ViewText::TsaName), Zarvena::text::utf8ToUtf16(fields.tsaName)});
    view.fields.push_back({name(ViewText::Policy), ascii(fields.policy)});
    view.fields.push_back({name(ViewText::SerialNumber), ascii(fields.serialNumber)});
    view.fields.push_back({name(ViewText::HashAlgorithm), hashText(fields, language)});
    if (!fields.accuracy.empty()) view.fields.push_back({name(ViewText::Accuracy), ascii(fields.accuracy)});
    if (!fields.nonce.empty()) view.fields.push_back({name(ViewText::Nonce), ascii(fields.nonce)});

    std::vector<pki::Certificate> certificates = tokenCertificates(der);
    if (!certificates.empty()) {
        // The authority is copied out before erase, which would invalidate front(); the remaining
        // certificates then serve as helpers for its path.
        const pki::Certificate authority = certificates.front();
        certificates.erase(certificates.begin());
        view.tsaCertificate = describeCertificate(authority, certificates, language);
    }
    return Shown{std::move(view), {}};
}

}  // namespace

Shown describeTimestamp(const std::uint8_t* token, std::size_t length, std::int32_t language) {
    // Empty input is answered before any parsing, with TSP_E_NO_STAMP rather than a parse error.
    if (token == nullptr || length == 0) return Shown{std::nullopt, {MsgTimestampIncorrect, win::TSP_E_NO_STAMP}};
    return zv::guardBoundary<pki::cades::CadesError>(
        [&] {
            return describe({token, length}, language);
        },
        [](const zv::BoundaryFailure& failure) {
            if (failure.kind == zv::FailureKind::OutOfMemory) return Shown{std::nullopt, {MsgMemory, failure.code}};
            // Only out-of-memory gets its own message; every other failure shows as an incorrect
            // timestamp carrying the failure's code.
            return Shown{std::nullopt, {MsgTimestampIncorrect, failure.code}};
        },
        {win::E_OUTOFMEMORY, win::TSP_E_BAD_TOKEN});
}

}  // namespace zv::core
