/*
 * Turns a key file path into a "file:" key link and back, and checks a link of either kind.
 * fromPath and toPath share the scheme text and the line-break test, and check hands "pkcs11:"
 * links to TokenUri.
 */
#include "pki/keys/KeyLink.h"

#include "pki/keys/KeyError.h"
#include "pki/tokens/TokenUri.h"

namespace zv::pki {
namespace {

constexpr std::string_view scheme = "file:";

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::string KeyLink::fromPath(const std::filesystem::path& keyFile) {
    // absolute() joins a relative path to the current directory, so the link names the same file
    // wherever it is read later.
    const std::string path = std::filesystem::absolute(keyFile).string();
    if (hasLineBreak(path) || path.find('\0') != std::string::npos)
        throw KeyError(KeyFailure::BadKeyLink, "a key file path must not contain line breaks");
    return std::string(scheme) + path;
}

std::filesystem::path KeyLink::toPath(std::string_view link) {
    if (link.substr(0, scheme.size()) != scheme)
        throw KeyError(KeyFailure::BadKeyLink, "the key link is not a file: link");
    const std::string_view path = link.substr(scheme.size());
    // Only a leading '/' counts as absolute, so "file:" alone or "file:keys/a.pem" is refused.
    if (path.empty() || path.front() != '/' || hasLineBreak(path) || path.find('\0') != std::string_view::npos)
        throw KeyError(KeyFailure::BadKeyLink, "the key link does not name an absolute path");
    return std::filesystem::path(std::string(path));
}

void KeyLink::check(std::string_view link) {
    if (TokenUri::isTokenLink(link))
        TokenUri::parse(link);
    else
        toPath(link);
}

}  // namespace zv::pki
