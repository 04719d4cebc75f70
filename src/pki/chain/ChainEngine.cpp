/*
 * Builds and judges certificate chains with OpenSSL. The constructor fixes a store of trusted
 * roots and a list of intermediates, and build runs one verification over them plus any extra
 * certificates. A verify callback collects every error into TrustStatus bits per depth instead of
 * stopping, and those bits become the elements' statuses. When requested, revocation is then
 * checked for each element against its issuer through RevocationChecker, which uses the engine's
 * shared CRL cache. The chain's status is the union of all element statuses.
 */
#include "pki/chain/ChainEngine.h"

#include <array>
#include <ctime>
#include <stdexcept>

#include "pki/chain/CrlCache.h"
#include "pki/chain/RevocationChecker.h"
#include "pki/chain/SslHandles.h"
#include "pki/chain/VerifyErrorMap.h"
#include "pki/openssl/GostEngine.h"
#include "pki/openssl/OpenSslError.h"
#include "zvlib/WinError.h"

namespace zv::pki {
namespace {

using chain::RevocationOutcome;

// Deeper chains are refused by OpenSSL (its default depth is 100).
constexpr std::size_t kDepthSlots = 128;
using DepthStatus = std::array<std::uint32_t, kDepthSlots>;

// Records every verification error as bits of the element it concerns and
// lets OpenSSL go on, so that one pass yields every problem of the chain.
int onVerify(int ok, X509_STORE_CTX* ctx) {
    // ok is 0 only when OpenSSL reports an error; successful steps leave the bits unchanged.
    if (ok == 0) {
        auto* status = static_cast<DepthStatus*>(X509_STORE_CTX_get_app_data(ctx));
        const int depth = X509_STORE_CTX_get_error_depth(ctx);
        // A negative depth goes to slot 0 and a depth of 128 or more to the last slot, so the
        // write stays inside the array.
        const std::size_t slot =
            depth < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(depth), kDepthSlots - 1);
        (*status)[slot] |= chain::trustStatusOfVerifyError(X509_STORE_CTX_get_error(ctx));
    }
    return 1;
}

// Reads the self-signed flag from the extension flags OpenSSL computes for the certificate.
bool isSelfSigned(X509* cert) { return (X509_get_extension_flags(cert) & EXFLAG_SS) != 0; }

void apply(const RevocationOutcome& outcome, ChainElement& element) {
    element.revocationSource = outcome.source;
    // Source, data and failures are copied for every status, so an Unknown outcome still lists the
    // sources that failed.
    element.revocationData = outcome.data;
    element.revocationFailures = outcome.failures;
    switch (outcome.status) {
        case RevocationOutcome::Status::Good:
            break;
        case RevocationOutcome::Status::Revoked:
            element.errorStatus |= TrustIsRevoked;
            break;
        case RevocationOutcome::Status::Unknown:
            element.errorStatus |= TrustRevocationStatusUnknown;
            // The offline bit is only ever added together with the unknown bit.
            if (outcome.offline) element.errorStatus |= TrustIsOfflineRevocation;
            break;
    }
}

}  // namespace

struct ChainEngine::Impl {
    X509StorePtr store;
    std::vector<X509Ref> intermediates;
    mutable chain::CrlCache crlCache;
};

ChainEngine::ChainEngine(std::vector<X509Ref> trustedRoots, std::vector<X509Ref> intermediates)
    : impl_(std::make_unique<Impl>()) {
    gostEngine();
    impl_->store.reset(X509_STORE_new());
    checkOpenSsl(impl_->store != nullptr, "cannot create a certificate store");
    for (const X509Ref& root : trustedRoots) {
        // Null roots are skipped; a root that OpenSSL refuses to add makes the constructor throw.
        if (root) checkOpenSsl(X509_STORE_add_cert(impl_->store.get(), root.get()) == 1, "cannot add a trusted root");
    }
    // A root's own signature is checked too: a forged root is no root.
    X509_STORE_set_flags(impl_->store.get(), X509_V_FLAG_CHECK_SS_SIGNATURE);
    for (X509Ref& cert : intermediates) {
        // Null intermediates are dropped here, so the list that build reads holds none.
        if (cert) impl_->intermediates.push_back(std::move(cert));
    }
}

ChainEngine::~ChainEngine() = default;

ChainResult ChainEngine::build(const X509Ref& certificate, const std::vector<X509Ref>& extraCertificates,
                               const ChainOptions& options) const {
    if (!certificate) throw std::invalid_argument("no certificate to build a chain for");

    // sk_X509_push takes no reference, so the certificates must outlive the stack; they do,
    // because both lists outlive this call.
    chain::X509ViewStackPtr untrusted(sk_X509_new_null());
    checkOpenSsl(untrusted != nullptr, "out of memory");
    const std::vector<X509Ref>& intermediates = impl_->intermediates;
    // The engine's intermediates are pushed before the extra certificates.
    for (const std::vector<X509Ref>* list : {&intermediates, &extraCertificates}) {
        for (const X509Ref& cert : *list) {
            if (cert) checkOpenSsl(sk_X509_push(untrusted.get(), cert.get()) > 0, "out of memory");
        }
    }

    X509StoreCtxPtr ctx(X509_STORE_CTX_new());
    checkOpenSsl(ctx != nullptr, "out of memory");
    checkOpenSsl(X509_STORE_CTX_init(ctx.get(), impl_->store.get(), certificate.get(), untrusted.get()) == 1,
                 "cannot start chain building");
    const std::time_t now = std::time(nullptr);
    // at is the time judged, both by OpenSSL's validity checks and by revocation. now is kept
    // apart so that revocation data issued in the future can still be refused.
    const std::time_t at = options.checkTime ? std::chrono::system_clock::to_time_t(*options.checkTime) : now;
    X509_STORE_CTX_set_time(ctx.get(), 0, at);
    DepthStatus depthStatus{};
    // depthStatus lives in this stack frame and onVerify reaches it through the context's app
    // data, so the callback may only run inside the X509_verify_cert call below.
    X509_STORE_CTX_set_app_data(ctx.get(), &depthStatus);
    X509_STORE_CTX_set_verify_cb(ctx.get(), &onVerify);
    // A result of 0 is accepted because the callback has recorded the reasons in depthStatus; only
    // a negative result, an internal failure, throws.
    checkOpenSsl(X509_verify_cert(ctx.get()) >= 0, "chain building failed");

    // get1 returns a stack holding its own references, owned here by built.
    X509StackPtr built(X509_STORE_CTX_get1_chain(ctx.get()));
    checkOpenSsl(built != nullptr && sk_X509_num(built.get()) > 0, "chain building gave no chain");

    ChainResult result;
    const auto count = static_cast<std::size_t>(sk_X509_num(built.get()));
    for (std::size_t i = 0; i < count; ++i) {
        ChainElement element;
        element.certificate = X509Ref::share(sk_X509_value(built.get(), static_cast<int>(i)));
        element.der = element.certificate.der();
        // Depth i in OpenSSL's chain is element i, with the end certificate at depth 0.
        element.errorStatus = i < kDepthSlots ? depthStatus[i] : 0;
        result.elements.push_back(std::move(element));
    }
    // Errors reported past the top concern the chain as a whole.
    for (std::size_t depth = count; depth < kDepthSlots; ++depth)
        result.elements.back().errorStatus |= depthStatus[depth];

    if (options.revocation != RevocationScope::None) {
        const chain::RevocationChecker checker(options, impl_->crlCache, at, now);
        // EndCertificate checks element 0 only. ChainExcludeRoot walks every element, and the top
        // is skipped below only when it is self-signed.
        const std::size_t last = options.revocation == RevocationScope::EndCertificate ? 1 : count;
        for (std::size_t i = 0; i < last; ++i) {
            ChainElement& element = result.elements[i];
            X509* cert = element.certificate.get();
            // Every element except the last has its issuer next in the chain.
            if (i + 1 < count) {
                apply(checker.check(cert, result.elements[i + 1].certificate.get()), element);
            } else if (!isSelfSigned(cert)) {
                // A partial chain: without the issuer nothing can be checked.
                RevocationOutcome outcome;
                outcome.failures.push_back(
                    {"", Zarvena::win::CERT_E_CHAINING, "the certificate's issuer is not available"});
                apply(outcome, element);
            }
        }
    }

    // Each element's bits, revocation bits included, are ORed into the chain status, so a status
    // of 0 means no element had any problem.
    for (const ChainElement& element : result.elements) result.errorStatus |= element.errorStatus;
    return result;
}

}  // namespace zv::pki
