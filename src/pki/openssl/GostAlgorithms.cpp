/*
 * Looks up the digest of a GOST public key algorithm in a fixed three-row table by exact text
 * match.
 */
#include "pki/openssl/GostAlgorithms.h"

#include <array>

namespace zv::pki {
namespace {

struct GostRow {
    std::string_view publicKeyOid;
    const char* digestOid;
};

constexpr std::array<GostRow, 3> gostTable{{
    {"1.2.643.2.2.19", "1.2.643.2.2.9"},
    {"1.2.643.7.1.1.1.1", "1.2.643.7.1.1.2.2"},
    {"1.2.643.7.1.1.1.2", "1.2.643.7.1.1.2.3"},
}};

}  // namespace

const char* gostDigestOid(std::string_view publicKeyOid) {
    for (const GostRow& row : gostTable) {
        if (row.publicKeyOid == publicKeyOid) return row.digestOid;
    }
    // Any text not in the table, including an empty one, gives null.
    return nullptr;
}

}  // namespace zv::pki
