/*
 * Turns a byte stream into one HttpRequest in two phases. feed buffers until the blank line ending
 * the head, then parseHead splits the request line and hands each header line to parseHeaderLine.
 * finishHead decides the body length, and feed then collects exactly that many body bytes. Every
 * failed check goes through fail, which records status and reason, drops the buffer and latches
 * Failed, so later feeds return at once.
 */
#include "services/HttpRequestParser.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace zv::testsvc {
namespace {

constexpr std::string_view kCrlf = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// Token characters: letters, digits and the listed symbols; used for methods and header names.
bool isTokenChar(unsigned char c) {
    return std::isalnum(c) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); });
}

// Field values: visible characters, obs-text, space and tab; never controls.
bool isFieldValue(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == '\t' || (c >= 0x20 && c != 0x7f);
    });
}

// Origin-form targets only: this is no proxy.
bool isOriginTarget(std::string_view s) {
    // Needs a leading '/' and only visible ASCII, so spaces, controls and bytes from 0x7f up are
    // refused.
    return !s.empty() && s.front() == '/' && std::all_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c > 0x20 && c < 0x7f;
    });
}

std::string_view trimOws(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

}  // namespace

HttpRequestParser::HttpRequestParser(HttpLimits limits) : limits_(limits) {}

HttpRequestParser::State HttpRequestParser::fail(int status, std::string text) {
    state_ = State::Failed;
    errorStatus_ = status;
    errorText_ = std::move(text);
    buffer_.clear();
    return state_;
}

HttpRequestParser::State HttpRequestParser::feed(std::string_view data) {
    if (state_ != State::Incomplete) return state_;
    if (!headDone_) {
        // Search only where the terminator can newly appear.
        const std::size_t from = buffer_.size() >= 3 ? buffer_.size() - 3 : 0;
        buffer_.append(data);
        const std::size_t end = buffer_.find(kHeadEnd, from);
        if (end == std::string::npos) {
            // Without a terminator yet, the head so far is refused once it exceeds maxHeaderBytes,
            // which bounds the buffer.
            if (buffer_.size() > limits_.maxHeaderBytes) return fail(431, "request head too large");
            return state_;
        }
        // The limit includes the terminating CRLFCRLF: with 16384, a terminator found at offset
        // 16381 makes 16385 bytes and fails.
        if (end + kHeadEnd.size() > limits_.maxHeaderBytes) return fail(431, "request head too large");
        const std::string head = buffer_.substr(0, end);
        // What remains after the head is the start of the body.
        buffer_.erase(0, end + kHeadEnd.size());
        if (parseHead(head) == State::Failed || finishHead() == State::Failed) return state_;
        headDone_ = true;
        // Bytes past the announced length, such as a pipelined request, are dropped.
        if (buffer_.size() > contentLength_) buffer_.resize(contentLength_);
    } else {
        // Never buffer more than the announced body.
        buffer_.append(data.substr(0, contentLength_ - buffer_.size()));
    }
    // With length 0 the request completes in the same call that ends the head.
    if (buffer_.size() == contentLength_) {
        request_.body = std::move(buffer_);
        buffer_.clear();
        state_ = State::Complete;
    }
    return state_;
}

HttpRequestParser::State HttpRequestParser::parseHead(std::string_view head) {
    std::size_t lineEnd = head.find(kCrlf);
    const std::string_view requestLine = head.substr(0, lineEnd);
    // Lines were split on CRLF, so any CR or LF left here is a lone one.
    if (requestLine.find_first_of("\r\n") != std::string_view::npos) return fail(400, "bare CR or LF");

    const std::size_t sp1 = requestLine.find(' ');
    // Exactly two spaces are needed: a missing or a third space gives 400.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || requestLine.find(' ', sp2 + 1) != std::string_view::npos)
        return fail(400, "malformed request line");
    const std::string_view method = requestLine.substr(0, sp1);
    const std::string_view target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = requestLine.substr(sp2 + 1);
    if (!isToken(method)) return fail(400, "malformed method");
    if (!isOriginTarget(target)) return fail(400, "malformed request target");
    // A well-formed other version such as "HTTP/2.0" gets 505; "HTTP/1.10" or "http/1.1" gets 400.
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        const bool wellFormed = version.size() == 8 && version.substr(0, 5) == "HTTP/" &&
                                std::isdigit(static_cast<unsigned char>(version[5])) != 0 && version[6] == '.' &&
                                std::isdigit(static_cast<unsigned char>(version[7])) != 0;
        return wellFormed ? fail(505, "HTTP version not supported") : fail(400, "malformed HTTP version");
    }
    request_.method = method;
    request_.target = target;
    request_.version = version;

    // The head excludes the final blank line, so the last header line runs to the end of head; a
    // head with only a request line never enters the loop.
    while (lineEnd != std::string_view::npos) {
        const std::size_t start = lineEnd + kCrlf.size();
        lineEnd = head.find(kCrlf, start);
        if (parseHeaderLine(head.substr(start, lineEnd == std::string_view::npos ? lineEnd : lineEnd - start)) ==
            State::Failed)
            return state_;
    }
    return state_;
}

HttpRequestParser::State HttpRequestParser::parseHeaderLine(std::string_view line) {
    // Checked before adding: with 64 allowed, the 65th line fails.
    if (request_.headers.size() >= limits_.maxHeaders) return fail(431, "too many header fields");
    if (line.find_first_of("\r\n") != std::string_view::npos) return fail(400, "bare CR or LF");
    // Folded continuation lines are obsolete and a smuggling vector.
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) return fail(400, "folded header line");
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return fail(400, "header line without a colon");
    const std::string_view name = line.substr(0, colon);
    // Whitespace around the value is stripped, but the name must have none, so "Host : x" fails as
    // a malformed name.
    const std::string_view value = trimOws(line.substr(colon + 1));
    if (!isToken(name)) return fail(400, "malformed header name");
    if (!isFieldValue(value)) return fail(400, "control character in a header value");
    // Names are stored lower-cased so HttpRequest::header lookups match whatever case the client
    // sent.
    request_.headers.emplace_back(lower(name), std::string(value));
    return state_;
}

HttpRequestParser::State HttpRequestParser::finishHead() {
    // No chunked decoding: any Transfer-Encoding is refused, whatever its value.
    if (request_.header("transfer-encoding") != nullptr) return fail(501, "Transfer-Encoding is not supported");
    if (request_.version == "HTTP/1.1" && request_.header("host") == nullptr) return fail(400, "no Host header");

    const std::string* length = nullptr;
    for (const auto& [name, value] : request_.headers) {
        if (name != "content-length") continue;
        // Repeated Content-Length headers are accepted only with identical values.
        if (length != nullptr && *length != value) return fail(400, "conflicting Content-Length headers");
        length = &value;
    }
    if (length == nullptr) {
        if (request_.method == "POST" || request_.method == "PUT") return fail(411, "Content-Length required");
        contentLength_ = 0;
        return state_;
    }
    // At most 19 digits keeps stoull in range: 9999999999999999999 is below 2^64, so it cannot
    // throw here.
    if (length->empty() || length->size() > 19 ||
        !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fail(400, "malformed Content-Length");
    const unsigned long long n = std::stoull(*length);
    if (n > limits_.maxBodyBytes) return fail(413, "request body too large");
    contentLength_ = static_cast<std::size_t>(n);
    return state_;
}

}  // namespace zv::testsvc
