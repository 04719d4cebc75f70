/*
 * Judges a certificate first by its own validity period against the clock, then by the path status
 * bits, where a revocation outranks a time fault found in the path.
 */
#include "core/SignerStanding.h"

#include <ctime>
#include <exception>
#include <new>

#include "core/ChainCertificates.h"
#include "pki/chain/TrustStatus.h"

namespace zv::core {

SignerProblem signerProblem(const pki::Certificate& certificate) {
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    // Both bounds are inclusive: a certificate is valid at exactly its notBefore and notAfter
    // seconds.
    if (now < certificate.notBefore().unixSeconds() || now > certificate.notAfter().unixSeconds())
        return SignerProblem::NotTimeValid;

    std::uint32_t status = 0;
    try {
        status = signerPathStatus(certificate.encoding());
    } catch (const std::bad_alloc&) {
        // Memory exhaustion is not read as "nothing learnt"; it reaches the caller's boundary,
        // which reports it as out of memory.
        throw;
    } catch (const std::exception&) {
        // Nothing was learnt about the path: not a reason to refuse.
        return SignerProblem::None;
    }
    if ((status & pki::TrustIsRevoked) != 0) return SignerProblem::Revoked;
    if ((status & (pki::TrustIsNotTimeValid | pki::TrustIsNotTimeNested)) != 0) return SignerProblem::NotTimeValid;
    return SignerProblem::None;
}

}  // namespace zv::core
