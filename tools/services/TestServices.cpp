/*
 * Maps each HTTP request to one of the test PKI services and logs every answer on stderr. handle
 * calls route, which dispatches on the path first and the method second. A known path with the
 * wrong method gets 405 with an Allow header, and an unknown path gets 404. The time-stamp and
 * OCSP routes check the Content-Type media type, then build a fresh responder over the shared
 * PkiDirectory. CRLs are read from the directory on each request.
 */
#include "services/TestServices.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "services/OcspResponder.h"

namespace zv::testsvc {
namespace {

constexpr const char* kTsaUser = "tsauser";

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Compares the two strings byte by byte after tolower, so "Application/OCSP-Request" equals
    // "application/ocsp-request". The unsigned char cast keeps bytes above 127 valid for tolower.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The media type of a Content-Type header, without parameters.
bool hasMediaType(const HttpRequest& request, std::string_view type) {
    const std::string* value = request.header("content-type");
    if (value == nullptr) return false;
    std::string_view media(*value);
    // Cuts at the first ';' and trims trailing blanks, so "application/timestamp-query ; x=y"
    // leaves "application/timestamp-query". A missing header never matches, and the callers answer
    // that with 415.
    media = media.substr(0, media.find(';'));
    while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.remove_suffix(1);
    return equalsIgnoreCase(media, type);
}

std::string base64(std::string_view bytes) {
    // Allocates 4 characters per started group of 3 bytes plus the NUL that EVP_EncodeBlock
    // writes. For example, 10 bytes need 4*4+1 = 17, and the resize keeps the 16 returned
    // characters without the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

HttpResponse methodNotAllowed(const char* allow) {
    HttpResponse r = HttpResponse::text(405, "method not allowed");
    r.headers.emplace_back("Allow", allow);
    return r;
}

}  // namespace

TestServices::TestServices(std::filesystem::path pkiDir) : pki_(std::move(pkiDir)) {}

HttpResponse TestServices::handle(const HttpRequest& request) const {
    HttpResponse response = route(request);
    // Logged after routing, so the line shows the final status, including 405, 404 and 415
    // answers.
    std::fprintf(stderr, "zvtestservices: %s %s %d\n", request.method.c_str(), request.target.c_str(), response.status);
    return response;
}

HttpResponse TestServices::route(const HttpRequest& request) const {
    using Mode = TimeStampResponder::Mode;
    const std::string_view path = request.path();
    const bool post = request.method == "POST";
    const bool get = request.method == "GET";

    // Both CRL paths answer only GET, and the file name passed to crl is always one of two
    // literals.
    if (path == "/crl/ca.crl" || path == "/crl/root.crl") {
        if (!get) return methodNotAllowed("GET");
        return crl(path == "/crl/ca.crl" ? "ca.crl" : "root.crl");
    }
    if (path == "/ocsp") return post ? ocsp(request) : methodNotAllowed("POST");
    if (path == "/tsa") return post ? timeStamp(request, Mode::Grant) : methodNotAllowed("POST");
    if (path == "/tsa-reject") return post ? timeStamp(request, Mode::Reject) : methodNotAllowed("POST");
    if (path == "/tsa-wrong") return post ? timeStamp(request, Mode::WrongImprint) : methodNotAllowed("POST");
    // Answers 500 without looking at the body or the Content-Type.
    if (path == "/tsa-fail")
        return post ? HttpResponse::text(500, "time-stamp service failure (on purpose)") : methodNotAllowed("POST");
    if (path == "/tsa-auth") {
        if (!post) return methodNotAllowed("POST");
        // Credentials are checked before the Content-Type, so an unauthenticated request gets 401
        // even with a wrong media type.
        if (!authorized(request)) {
            HttpResponse r = HttpResponse::text(401, "authentication required");
            r.headers.emplace_back("WWW-Authenticate", "Basic realm=\"zvtestservices\", charset=\"UTF-8\"");
            return r;
        }
        return timeStamp(request, Mode::Grant);
    }
    return HttpResponse::text(404, "no such service");
}

bool TestServices::authorized(const HttpRequest& request) const {
    const std::string* value = request.header("authorization");
    if (value == nullptr) return false;
    const std::string_view credentials(*value);
    const std::size_t space = credentials.find(' ');
    // The scheme name is matched case-insensitively, and extra spaces between it and the token are
    // skipped.
    if (space == std::string_view::npos || !equalsIgnoreCase(credentials.substr(0, space), "Basic")) return false;
    std::string_view token = credentials.substr(space + 1);
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    // The password is reread on every request, and the expected token is the base64 of "tsauser:"
    // followed by that password. CRYPTO_memcmp takes the same time wherever the bytes differ.
    const std::string expected = base64(std::string(kTsaUser) + ':' + pki_.secret("tsa-pass.txt"));
    return token.size() == expected.size() && CRYPTO_memcmp(token.data(), expected.data(), token.size()) == 0;
}

HttpResponse TestServices::timeStamp(const HttpRequest& request, TimeStampResponder::Mode mode) const {
    if (!hasMediaType(request, "application/timestamp-query"))
        return HttpResponse::text(415, "expected application/timestamp-query");
    // A responder is built per request and holds a reference to pki_, which outlives the call.
    return HttpResponse::binary("application/timestamp-reply", TimeStampResponder(pki_).respond(request.body, mode));
}

HttpResponse TestServices::ocsp(const HttpRequest& request) const {
    if (!hasMediaType(request, "application/ocsp-request"))
        return HttpResponse::text(415, "expected application/ocsp-request");
    return HttpResponse::binary("application/ocsp-response", OcspResponder(pki_).respond(request.body));
}

HttpResponse TestServices::crl(const char* file) const {
    return HttpResponse::binary("application/pkix-crl", pki_.readFile(file));
}

}  // namespace zv::testsvc
