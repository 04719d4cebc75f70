#include "core/ChainCertificates.h"

#include <chrono>
#include <mutex>

#include "core/UserTrust.h"
#include "pki/chain/X509Ref.h"

namespace zv::core {
namespace {

constexpr auto kReuseFor = std::chrono::minutes(1);

struct LastChain {
    std::mutex mutex;
    std::chrono::steady_clock::time_point builtAt;
    std::vector<std::uint8_t> leaf;
    DerList roots;
    DerList intermediates;
    DerList elements;
    bool valid = false;
};

LastChain& lastChain() {
    static LastChain last;
    return last;
}

}  // namespace

DerList chainCertificates(const std::vector<std::uint8_t>& leaf) {
    const UserTrust trust = UserTrust::load();
    const pki::tsp::TspTrust& stores = trust.timeStampTrust();
    const auto now = std::chrono::steady_clock::now();
    LastChain& last = lastChain();
    {
        const std::lock_guard lock(last.mutex);
        if (last.valid && now - last.builtAt < kReuseFor && last.leaf == leaf && last.roots == stores.roots &&
            last.intermediates == stores.intermediates)
            return last.elements;
    }
    const pki::ChainResult chain = trust.chains().build(pki::X509Ref::fromDer(leaf));
    DerList elements;
    elements.reserve(chain.elements.size());
    for (const pki::ChainElement& element : chain.elements) elements.push_back(element.der);

    const std::lock_guard lock(last.mutex);
    last.builtAt = now;
    last.leaf = leaf;
    last.roots = stores.roots;
    last.intermediates = stores.intermediates;
    last.elements = elements;
    last.valid = true;
    return elements;
}

}  // namespace zv::core
