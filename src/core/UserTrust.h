#pragma once

#include <memory>

#include "pki/chain/ChainEngine.h"
#include "pki/tsp/TspClient.h"

namespace zv::core {

// What the user trusts: the Root store (the user's and the machine's roots)
// as trust anchors, the CA store as intermediates. Read anew for each
// operation, so a certificate added by the store tool counts at once.
class UserTrust {
public:
    // A store that does not exist counts as empty. Throws PkiError when a
    // store exists but cannot be read.
    static UserTrust load();

    // For checking a time-stamp authority's token.
    const pki::tsp::TspTrust& timeStampTrust() const { return tsp_; }
    // For building and judging certificate paths.
    const pki::ChainEngine& chains() const { return *chains_; }

private:
    pki::tsp::TspTrust tsp_;
    std::unique_ptr<pki::ChainEngine> chains_;
};

}  // namespace zv::core
