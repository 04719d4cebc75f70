#pragma once

// Plain HTTP exchanges with the local services through libcurl.

#include <curl/curl.h>
#include <strings.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

struct HttpResult {
    long status = 0;
    std::string contentType;
    std::string body;
    std::string wwwAuthenticate;
};

// POST (when contentType is given) or GET; userPassword "user:password"
// adds HTTP basic authentication.
inline HttpResult httpFetch(const std::string& url, const std::string& body = {}, const std::string& contentType = {},
                            const std::string& userPassword = {}) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    struct Cleanup {
        void operator()(CURL* c) const { curl_easy_cleanup(c); }
        void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    };
    std::unique_ptr<CURL, Cleanup> curl(curl_easy_init());
    if (!curl) throw std::runtime_error("curl_easy_init failed");
    HttpResult result;
    std::unique_ptr<curl_slist, Cleanup> headers;
    const auto onBody = +[](char* data, size_t size, size_t n, void* user) -> size_t {
        static_cast<HttpResult*>(user)->body.append(data, size * n);
        return size * n;
    };
    const auto onHeader = +[](char* data, size_t size, size_t n, void* user) -> size_t {
        const std::string line(data, size * n);
        constexpr const char* kName = "www-authenticate:";
        if (line.size() > 17 && strncasecmp(line.c_str(), kName, 17) == 0)
            static_cast<HttpResult*>(user)->wwwAuthenticate = line.substr(17);
        return size * n;
    };
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &result);
    if (!contentType.empty()) {
        headers.reset(curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str()));
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    if (!userPassword.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl.get(), CURLOPT_USERPWD, userPassword.c_str());
    }
    const CURLcode rc = curl_easy_perform(curl.get());
    if (rc != CURLE_OK) throw std::runtime_error(url + ": " + curl_easy_strerror(rc));
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
    const char* type = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
    if (type != nullptr) result.contentType = type;
    return result;
}
