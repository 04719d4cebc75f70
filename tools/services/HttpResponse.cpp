/*
 * Builds and serializes responses: text and binary fill the fields, and serialize writes the
 * status line with reasonPhrase, an optional Content-Type, the extra headers, a Content-Length
 * from the body and Connection: close.
 */
#include "services/HttpResponse.h"

namespace zv::testsvc {

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 415:
            return "Unsupported Media Type";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            // A status not listed still serializes, with this phrase.
            return "Unknown";
    }
}

HttpResponse HttpResponse::text(int status, std::string message) {
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = std::move(message);
    // A trailing newline is appended, so text(408, "late") has a 5-byte body.
    r.body += '\n';
    return r;
}

HttpResponse HttpResponse::binary(std::string contentType, std::string body) {
    // The status keeps its default of 200.
    HttpResponse r;
    r.contentType = std::move(contentType);
    r.body = std::move(body);
    return r;
}

std::string HttpResponse::serialize() const {
    std::string out = "HTTP/1.1 " + std::to_string(status) + ' ' + reasonPhrase(status) + "\r\n";
    // An empty contentType omits the header entirely.
    if (!contentType.empty()) out += "Content-Type: " + contentType + "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    // Always derived from the body, written after the extra headers.
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

}  // namespace zv::testsvc
