#pragma once

#include <string>

#include "zvlib/Error.h"

namespace zv::pki::chain {

// A failed HTTP exchange, by what went wrong. Its code is the caller's to
// choose (revocationErrorOf, the time-stamp client): none of its own.
class HttpError : public zv::Error {
public:
    enum class Kind {
        BadAddress,   // not an http(s) URL, or malformed
        Unreachable,  // name lookup, connection or transfer failed
        Timeout,      // the connect or the total timeout ran out
        HttpStatus,   // the server answered with a status other than 200
        TooLarge,     // the answer exceeded the size limit
    };

    HttpError(Kind kind, const std::string& message, long httpStatus = 0)
        : zv::Error(0, message), kind_(kind), httpStatus_(httpStatus) {}
    Kind kind() const noexcept { return kind_; }
    // The server's status for Kind::HttpStatus, else 0.
    long httpStatus() const noexcept { return httpStatus_; }

private:
    Kind kind_;
    long httpStatus_;
};

}  // namespace zv::pki::chain
