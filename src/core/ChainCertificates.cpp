/*
 * Builds certificate paths through the user's trust and keeps, for each purpose, the last answer
 * together with what it was built from, so repeated requests within a minute skip the build. Each
 * public function owns its own static LastPath, so a path built without revocation checks never
 * answers a revocation query. The mutex guards only the comparison and the store; the build itself
 * runs unlocked, so two callers may both build and the later store wins.
 */
#include "core/ChainCertificates.h"

#include <chrono>
#include <mutex>

#include "core/UserTrust.h"
#include "pki/chain/X509Ref.h"

namespace zv::core {
namespace {

constexpr auto kReuseFor = std::chrono::minutes(1);

struct PathAnswer {
    DerList elements;
    std::uint32_t errorStatus = 0;
};

// The last path built for one purpose, and what it was built from.
struct LastPath {
    std::mutex mutex;
    std::chrono::steady_clock::time_point builtAt;
    std::vector<std::uint8_t> leaf;
    DerList roots;
    DerList intermediates;
    PathAnswer answer;
    bool valid = false;
};

PathAnswer reuseOrBuild(LastPath& last, const std::vector<std::uint8_t>& leaf, const pki::ChainOptions& options) {
    const UserTrust trust = UserTrust::load();
    const pki::tsp::TspTrust& stores = trust.timeStampTrust();
    // Taken before the build, so the minute counts from the start of the build: an answer stored
    // at 0 s is reused at 40 s and rebuilt at 70 s.
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(last.mutex);
        if (last.valid && now - last.builtAt < kReuseFor && last.leaf == leaf && last.roots == stores.roots &&
            last.intermediates == stores.intermediates)
            return last.answer;
    }
    const pki::ChainResult chain = trust.chains().build(pki::X509Ref::fromDer(leaf), {}, options);
    PathAnswer answer;
    answer.errorStatus = chain.errorStatus;
    answer.elements.reserve(chain.elements.size());
    for (const pki::ChainElement& element : chain.elements) answer.elements.push_back(element.der);

    const std::lock_guard lock(last.mutex);
    last.builtAt = now;
    last.leaf = leaf;
    last.roots = stores.roots;
    last.intermediates = stores.intermediates;
    last.answer = answer;
    last.valid = true;
    return answer;
}

}  // namespace

DerList chainCertificates(const std::vector<std::uint8_t>& leaf) {
    static LastPath last;
    return reuseOrBuild(last, leaf, {}).elements;
}

std::uint32_t signerPathStatus(const std::vector<std::uint8_t>& leaf) {
    static LastPath last;
    pki::ChainOptions options;
    options.revocation = pki::RevocationScope::ChainExcludeRoot;
    options.onlineRevocation = true;
    return reuseOrBuild(last, leaf, options).errorStatus;
}

}  // namespace zv::core
