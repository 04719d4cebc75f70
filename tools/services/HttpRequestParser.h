#pragma once

#include <string>
#include <string_view>

#include "services/HttpLimits.h"
#include "services/HttpRequest.h"

namespace zv::testsvc {

// Incremental parser of one HTTP/1.0 or HTTP/1.1 request with a
// Content-Length body. Strict on purpose: the services sit in tests of
// HTTP clients, so a malformed request is answered with the matching 4xx/5xx
// status instead of being guessed at.
class HttpRequestParser {
public:
    enum class State { Incomplete, Complete, Failed };

    explicit HttpRequestParser(HttpLimits limits = {});

    // Appends received bytes; once Complete or Failed, further bytes are ignored.
    State feed(std::string_view data);

    State state() const { return state_; }
    const HttpRequest& request() const { return request_; }
    // When Failed: the status to answer with and a short reason.
    int errorStatus() const { return errorStatus_; }
    const std::string& errorText() const { return errorText_; }

private:
    State fail(int status, std::string text);
    State parseHead(std::string_view head);
    State parseHeaderLine(std::string_view line);
    State finishHead();

    HttpLimits limits_;
    State state_ = State::Incomplete;
    bool headDone_ = false;
    std::size_t contentLength_ = 0;
    std::string buffer_;
    HttpRequest request_;
    int errorStatus_ = 0;
    std::string errorText_;
};

}  // namespace zv::testsvc
