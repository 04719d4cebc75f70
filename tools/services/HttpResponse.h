#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zv::testsvc {

// One HTTP response; the server closes the connection after it.
struct HttpResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    // A short text/plain answer.
    static HttpResponse text(int status, std::string message);
    // A binary answer of the given media type.
    static HttpResponse binary(std::string contentType, std::string body);

    // The bytes on the wire: status line, headers, Content-Length,
    // "Connection: close", body.
    std::string serialize() const;
};

const char* reasonPhrase(int status);

}  // namespace zv::testsvc
