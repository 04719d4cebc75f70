/*
 * Builds error texts from the thread's OpenSSL error queue, which each read empties.
 */
#include "pki/openssl/OpenSslError.h"

#include <openssl/err.h>

namespace zv::pki {

std::string drainOpenSslErrors() {
    std::string text;
    unsigned long code = 0;
    while ((code = ERR_get_error()) != 0) {
        char buf[256];
        // ERR_error_string_n cuts a longer text to fit the 256-byte buffer and still terminates
        // it.
        ERR_error_string_n(code, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text;
}

std::string withOpenSslErrors(const std::string& what) {
    const std::string detail = drainOpenSslErrors();
    return detail.empty() ? what : what + ": " + detail;
}

OpenSslError::OpenSslError(const std::string& context) : zv::Error(0, withOpenSslErrors(context)) {}

}  // namespace zv::pki
