#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "zvlib/Export.h"

namespace zv::pki {

// The key link of a certificate: "file:" followed by the absolute path of its
// PEM PKCS#8 key file, on one line. The path is kept as it is (no %-escapes).
// A key on a token is linked by a "pkcs11:" URI instead (TokenUri).
class ZV_EXPORT KeyLink {
public:
    // The link of a key file; a relative path is made absolute. Throws
    // KeyError(BadKeyLink) for a path holding a line break.
    static std::string fromPath(const std::filesystem::path& keyFile);
    // The key file a link names. Throws KeyError(BadKeyLink) unless the link
    // is "file:" + an absolute path without line breaks.
    static std::filesystem::path toPath(std::string_view link);
    // Throws KeyError(BadKeyLink) unless the link is a file link as above or
    // a pkcs11: link naming a token and a key id.
    static void check(std::string_view link);
};

}  // namespace zv::pki
