/*
 * Turns a chain-building result into the viewer's path display. describePath builds a chain over
 * the user's trust stores plus any extra certificates, checking revocation online for every
 * element except the root. It lists the elements root first, each with the text of its worst trust
 * problem. trustStatusText chooses that text by scanning kProblems in order. Running out of memory
 * propagates to the caller, while other failures to build or decode become a "no path" status or
 * an empty element name.
 */
#include "core/CertificatePath.h"

#include <exception>
#include <new>

#include "core/UserTrust.h"
#include "core/ViewTexts.h"
#include "pki/chain/ChainOptions.h"
#include "pki/chain/TrustStatus.h"
#include "pki/chain/X509Ref.h"

namespace zv::core {
namespace {

// All constraint and name-constraint bits share one mask, so any of them produces the same "bad
// constraints" text.
constexpr std::uint32_t kBadConstraints =
    pki::TrustInvalidExtension | pki::TrustInvalidPolicyConstraints | pki::TrustInvalidBasicConstraints |
    pki::TrustInvalidNameConstraints | pki::TrustHasNotSupportedNameConstraint | pki::TrustHasNotDefinedNameConstraint |
    pki::TrustHasNotPermittedNameConstraint | pki::TrustHasExcludedNameConstraint;

// Worst first: what makes the certificate unusable before what leaves it
// merely unchecked.
struct Problem {
    std::uint32_t bits;
    ViewText text;
};
// The order of the table sets the priority, because the first entry whose bits meet the status
// wins: a status with both IsNotTimeValid and RevocationStatusUnknown reads as not time valid.
constexpr Problem kProblems[] = {
    {pki::TrustIsRevoked, ViewText::StatusRevoked},
    {pki::TrustIsNotSignatureValid, ViewText::StatusBadSignature},
    {pki::TrustIsNotTimeValid, ViewText::StatusNotTimeValid},
    {pki::TrustIsUntrustedRoot, ViewText::StatusUntrustedRoot},
    {pki::TrustIsPartialChain, ViewText::StatusPartialChain},
    {pki::TrustIsCyclic, ViewText::StatusCyclic},
    {kBadConstraints, ViewText::StatusBadConstraints},
    {pki::TrustIsNotValidForUsage, ViewText::StatusNotValidForUsage},
    {pki::TrustIsNotTimeNested, ViewText::StatusNotTimeNested},
    {pki::TrustHasWeakSignature, ViewText::StatusWeakSignature},
    {pki::TrustIsOfflineRevocation, ViewText::StatusRevocationOffline},
    {pki::TrustRevocationStatusUnknown, ViewText::StatusRevocationUnknown},
};

// An element that cannot be decoded is shown with an empty name instead of failing the whole path.
std::u16string elementName(const std::vector<std::uint8_t>& der) {
    try {
        return pki::Certificate::decode(der).simpleDisplayName(pki::NameOf::Subject);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::u16string trustStatusText(std::uint32_t status, std::int32_t language) {
    for (const Problem& problem : kProblems) {
        if ((status & problem.bits) != 0) return viewText(problem.text, language);
    }
    // Bits of no known meaning still make the path bad.
    return viewText(status == 0 ? ViewText::StatusOk : ViewText::StatusBadConstraints, language);
}

void describePath(const pki::Certificate& certificate, const std::vector<pki::Certificate>& extraCertificates,
                  std::int32_t language, dialogs::CertificateView& view) {
    // These fields are reset first, so an early return leaves no stale path and pathGood stays
    // false.
    view.path.clear();
    view.pathGood = false;
    pki::ChainResult chain;
    try {
        std::vector<pki::X509Ref> extras;
        for (const pki::Certificate& extra : extraCertificates) {
            // Null extra certificates are skipped.
            if (extra) extras.push_back(pki::X509Ref::fromDer(extra.encoding()));
        }
        pki::ChainOptions options;
        options.revocation = pki::RevocationScope::ChainExcludeRoot;
        options.onlineRevocation = true;
        // Loading the trust stores inside the try means that a failure to load them is also
        // reported as "no path".
        const UserTrust trust = UserTrust::load();
        chain = trust.chains().build(pki::X509Ref::fromDer(certificate.encoding()), extras, options);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        view.pathStatus = viewText(ViewText::StatusNoPath, language);
        return;
    }
    // The loop walks backwards, so the display runs root first, the reverse of the order of
    // chain.elements.
    for (auto element = chain.elements.rbegin(); element != chain.elements.rend(); ++element) {
        dialogs::CertificateView::PathElement shown;
        shown.name = elementName(element->der);
        shown.status = trustStatusText(element->errorStatus, language);
        // An element counts as good only when it has no status bits at all, the same test that
        // trustStatusText uses for the OK text.
        shown.good = element->errorStatus == 0;
        view.path.push_back(std::move(shown));
    }
    view.pathStatus = trustStatusText(chain.errorStatus, language);
    // The overall verdict comes from the chain's own status bits, not from combining the elements'
    // bits.
    view.pathGood = chain.errorStatus == 0;
}

}  // namespace zv::core
