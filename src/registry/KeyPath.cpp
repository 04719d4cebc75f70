/*
 * Checks and canonicalises '\'-separated key paths, and expands a canonical path into the chain of
 * keys above and including it. keyPathChain trusts its input to be a result of normaliseKeyPath,
 * whose components are all non-empty.
 */
#include "registry/KeyPath.h"

#include "registry/RegistryError.h"
#include "registry/RegistryTypes.h"
#include "zvlib/TextCodec.h"

namespace zv::registry {

std::u16string normaliseKeyPath(std::u16string_view path) {
    if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    if (path.empty()) return {};
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(u'\\', start);
        // end == start catches a leading or doubled '\'. start == size catches an empty last
        // component: "A\\" loses one '\' above, leaving "A\", so the loop finds '\' at 1, sets
        // start to 2 and throws.
        if (end == start || start == path.size())
            throw RegistryError(error::kBadPathname,
                                "invalid key path \"" + Zarvena::text::utf16ToUtf8(std::u16string(path)) + "\"");
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    return std::u16string(path);
}

std::vector<std::u16string> keyPathChain(const std::u16string& canonicalPath) {
    std::vector<std::u16string> chain;
    if (canonicalPath.empty()) return chain;
    for (std::size_t pos = canonicalPath.find(u'\\'); pos != std::u16string::npos;
         pos = canonicalPath.find(u'\\', pos + 1))
        chain.push_back(canonicalPath.substr(0, pos));
    chain.push_back(canonicalPath);
    return chain;
}

}  // namespace zv::registry
