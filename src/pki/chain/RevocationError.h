#pragma once

#include <cstdint>
#include <string>

#include "pki/chain/HttpError.h"
#include "zvlib/Error.h"
#include "zvlib/WinError.h"

namespace zv::pki::chain {

// One revocation source failed to give a usable answer. `code` is an
// OCSP_E_* code (facility 529); `unreachable` tells a source that could not
// be reached (network, timeout, not allowed online) from one that answered
// with something unusable.
class RevocationError : public zv::Error {
public:
    RevocationError(std::uint32_t code, const std::string& message, bool unreachable = false)
        : zv::Error(code, message), unreachable_(unreachable) {}

    bool unreachable() const noexcept { return unreachable_; }

private:
    bool unreachable_;
};

// The revocation failure for a failed HTTP exchange: sources that could not
// be reached count as offline, answers that came back unusable do not.
inline RevocationError revocationErrorOf(const HttpError& e) {
    namespace win = Zarvena::win;
    switch (e.kind()) {
        case HttpError::Kind::BadAddress:
            return RevocationError(win::OCSP_E_BAD_ADDRESS, e.what());
        case HttpError::Kind::Unreachable:
            return RevocationError(win::OCSP_E_CONNECT, e.what(), true);
        case HttpError::Kind::Timeout:
            return RevocationError(win::OCSP_E_TIMEOUT, e.what(), true);
        case HttpError::Kind::HttpStatus:
            return RevocationError(win::OCSP_E_HTTP_STATUS, e.what());
        case HttpError::Kind::TooLarge:
            return RevocationError(win::OCSP_E_RESPONSE_TOO_LARGE, e.what());
    }
    return RevocationError(win::OCSP_E_CONNECT, e.what(), true);
}

}  // namespace zv::pki::chain
