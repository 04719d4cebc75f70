#pragma once

#include <string>

#include "zvlib/Error.h"
#include "zvlib/Export.h"

namespace zv::pki {

// A failure inside OpenSSL, carrying our context and OpenSSL's own error
// texts (the thread's error queue is drained into the message). It has no
// result code of its own: each caller decides what it stands for.
class ZV_EXPORT OpenSslError : public zv::Error {
public:
    explicit OpenSslError(const std::string& context);
};

// Throws OpenSslError(context) unless ok.
inline void checkOpenSsl(bool ok, const char* context) {
    if (!ok) throw OpenSslError(context);
}

// Drains the thread's OpenSSL error queue into one text.
ZV_EXPORT std::string drainOpenSslErrors();

// `what`, followed by ": " and the drained queue when it held anything.
ZV_EXPORT std::string withOpenSslErrors(const std::string& what);

}  // namespace zv::pki
