#pragma once

#include <memory>

#include "pki/chain/ChainEngine.h"
#include "pki/tsp/TspClient.h"

namespace zv::core {

// What the user trusts: the Root store (the user's and the machine's roots)
// as trust anchors, the CA store as intermediates. Looked at anew for each
// operation, so a certificate added by the store tool counts at once; the
// certificates are read and parsed again only when a store folder's files
// changed (or changed too recently to tell), not for each document of a batch.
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
    // The stores read now.
    static UserTrust read();

    pki::tsp::TspTrust tsp_;
    // Shared by the copies handed out while the stores stay the same.
    std::shared_ptr<const pki::ChainEngine> chains_;
};

}  // namespace zv::core
