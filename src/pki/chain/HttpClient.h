#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvlib/Export.h"

namespace zv::pki::chain {

// Limits of one HTTP exchange.
struct HttpLimits {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{15000};
    std::size_t maxResponseSize = std::size_t{4} << 20;
};

// HTTP basic authentication.
struct HttpAuth {
    std::string user;
    std::string password;
};

// An address without the user name and password written into it
// (http://user:password@host/...), and those apart, percent-decoded: they go
// to the server as basic authentication and never stand in a message.
struct UrlCredentials {
    std::string url;
    std::optional<HttpAuth> auth;
};
ZV_EXPORT UrlCredentials splitUrlCredentials(const std::string& url);

// Plain HTTP(S) exchanges over libcurl (revocation data, time stamps): http and https
// only (redirects too), bounded time and size, the body of a 200 answer.
// Failures throw HttpError; their texts name the address without its user
// name and password. `auth` beats those of the address. Usable from several threads, one call per thread.
class HttpClient {
public:
    explicit HttpClient(HttpLimits limits);

    std::vector<std::uint8_t> get(const std::string& url) const;
    std::vector<std::uint8_t> post(const std::string& url, const std::string& contentType,
                                   std::span<const std::uint8_t> body, const std::string& accept,
                                   const HttpAuth* auth = nullptr) const;

private:
    std::vector<std::uint8_t> perform(const std::string& url, const std::string* contentType,
                                      std::span<const std::uint8_t> body, const std::string* accept,
                                      const HttpAuth* auth) const;

    HttpLimits limits_;
};

}  // namespace zv::pki::chain
