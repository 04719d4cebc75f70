#pragma once

#include <chrono>
#include <functional>

#include "services/HttpLimits.h"
#include "services/HttpRequest.h"
#include "services/HttpResponse.h"
#include "zvlib/UniqueFd.h"

namespace zv::testsvc {

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// Serves exactly one request on an accepted, non-blocking socket: reads it
// within the deadline, answers it (or the parser's error, or 408), then
// closes. Returns early once cancelFd becomes readable.
class HttpConnection {
public:
    HttpConnection(Zarvena::UniqueFd socket, int cancelFd, HttpLimits limits, std::chrono::milliseconds timeout);

    void serve(const HttpHandler& handler);

private:
    enum class Wait { Ready, TimedOut, Cancelled };
    Wait waitFor(short events, std::chrono::steady_clock::time_point deadline) const;
    bool sendAll(const std::string& bytes);
    void lingerClose();

    Zarvena::UniqueFd socket_;
    int cancelFd_;
    HttpLimits limits_;
    std::chrono::milliseconds timeout_;
};

}  // namespace zv::testsvc
