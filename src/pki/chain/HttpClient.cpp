#include "pki/chain/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "pki/chain/HttpError.h"
#include "pki/openssl/GostEngine.h"

namespace zv::pki::chain {
namespace {

struct CurlFree {
    void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};
struct SlistFree {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using CurlPtr = std::unique_ptr<CURL, CurlFree>;
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // libcurl initialises OpenSSL with the user's configuration unless the
        // engine has claimed the one-time configuration step first.
        gostEngine();
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw HttpError(HttpError::Kind::Unreachable, "libcurl cannot be initialised");
        }
    });
}

bool isHttpUrl(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return url.find("://") == scheme.size() && (scheme == "http" || scheme == "https");
}

struct UrlFree {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
struct CurlTextFree {
    void operator()(char* text) const noexcept { curl_free(text); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlFree>;
using CurlText = std::unique_ptr<char, CurlTextFree>;

std::optional<std::string> urlPiece(CURLU* url, CURLUPart part, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    const CurlText owned(text);
    return std::string(text);
}

// For an address curl cannot read: whatever stands before an '@' of the
// host goes.
std::string withoutUserInfo(const std::string& url) {
    const std::size_t start = url.find("://");
    if (start == std::string::npos) return url;
    const std::size_t hostStart = start + 3;
    const std::size_t hostEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
    const std::size_t at = url.rfind('@', hostEnd == 0 ? 0 : hostEnd - 1);
    if (at == std::string::npos || at < hostStart) return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

struct Sink {
    std::vector<std::uint8_t> data;
    std::size_t limit = 0;
    bool overflow = false;
};

size_t write(char* ptr, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (n > sink->limit - sink->data.size()) {
        sink->overflow = true;
        return 0;  // makes curl stop with a write error
    }
    sink->data.insert(sink->data.end(), ptr, ptr + n);
    return n;
}

std::string durationText(std::chrono::milliseconds time) {
    if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " s";
    return std::to_string(time.count()) + " ms";
}

void check(CURLcode rc, const char* what) {
    if (rc != CURLE_OK)
        throw HttpError(HttpError::Kind::Unreachable, std::string(what) + ": " + curl_easy_strerror(rc));
}

}  // namespace

UrlCredentials splitUrlCredentials(const std::string& url) {
    UrlPtr parsed(curl_url());
    if (!parsed) throw HttpError(HttpError::Kind::Unreachable, "out of memory");
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return {withoutUserInfo(url), std::nullopt};
    std::optional<std::string> user = urlPiece(parsed.get(), CURLUPART_USER, CURLU_URLDECODE);
    std::optional<std::string> password = urlPiece(parsed.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
    if (!user && !password) return {url, std::nullopt};
    if (curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
        curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK)
        throw HttpError(HttpError::Kind::BadAddress, "bad address: " + withoutUserInfo(url));
    std::optional<std::string> bare = urlPiece(parsed.get(), CURLUPART_URL, 0);
    if (!bare) throw HttpError(HttpError::Kind::BadAddress, "bad address: " + withoutUserInfo(url));
    return {std::move(*bare), HttpAuth{user.value_or(std::string()), password.value_or(std::string())}};
}

HttpClient::HttpClient(HttpLimits limits) : limits_(limits) {}

std::vector<std::uint8_t> HttpClient::get(const std::string& url) const {
    return perform(url, nullptr, {}, nullptr, nullptr);
}

std::vector<std::uint8_t> HttpClient::post(const std::string& url, const std::string& contentType,
                                           std::span<const std::uint8_t> body, const std::string& accept,
                                           const HttpAuth* auth) const {
    return perform(url, &contentType, body, &accept, auth);
}

std::vector<std::uint8_t> HttpClient::perform(const std::string& address, const std::string* contentType,
                                              std::span<const std::uint8_t> body, const std::string* accept,
                                              const HttpAuth* auth) const {
    initCurlOnce();
    const UrlCredentials split = splitUrlCredentials(address);
    const std::string& url = split.url;
    if (auth == nullptr && split.auth) auth = &*split.auth;
    if (!isHttpUrl(url)) throw HttpError(HttpError::Kind::BadAddress, "not an http(s) address: " + url);

    CurlPtr curl(curl_easy_init());
    if (!curl) throw HttpError(HttpError::Kind::Unreachable, "libcurl cannot create a handle");
    CURL* h = curl.get();

    Sink sink;
    sink.limit = limits_.maxResponseSize;
    char errorText[CURL_ERROR_SIZE] = {};

    check(curl_easy_setopt(h, CURLOPT_URL, url.c_str()), "bad address");
    check(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText), "libcurl");
    // Timeouts by alarm signals are not thread-safe.
    check(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L), "libcurl");
    check(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"), "libcurl");
    check(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"), "libcurl");
    check(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L), "libcurl");
    check(curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L), "libcurl");
    check(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connectTimeout.count())), "libcurl");
    check(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.totalTimeout.count())), "libcurl");
    check(curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxResponseSize)), "libcurl");
    check(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &write), "libcurl");
    check(curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink), "libcurl");
    check(curl_easy_setopt(h, CURLOPT_USERAGENT, "zarvena-pki"), "libcurl");

    if (auth != nullptr) {
        // curl sends these to the first host only, never after a redirect elsewhere.
        check(curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)), "libcurl");
        check(curl_easy_setopt(h, CURLOPT_USERNAME, auth->user.c_str()), "libcurl");
        check(curl_easy_setopt(h, CURLOPT_PASSWORD, auth->password.c_str()), "libcurl");
    }

    SlistPtr headers;
    auto addHeader = [&headers](const std::string& line) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (next == nullptr) throw HttpError(HttpError::Kind::Unreachable, "out of memory");
        (void)headers.release();
        headers.reset(next);
    };
    if (contentType != nullptr) {
        addHeader("Content-Type: " + *contentType);
        if (accept != nullptr) addHeader("Accept: " + *accept);
        check(curl_easy_setopt(h, CURLOPT_POST, 1L), "libcurl");
        check(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())), "libcurl");
        check(
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data())),
            "libcurl");
        check(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()), "libcurl");
    }

    const CURLcode rc = curl_easy_perform(h);
    const std::string detail = url + ": " + (errorText[0] != '\0' ? errorText : curl_easy_strerror(rc));
    if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
        throw HttpError(HttpError::Kind::TooLarge,
                        url + ": the answer exceeds " + std::to_string(sink.limit) + " bytes");
    }
    switch (rc) {
        case CURLE_OK:
            break;
        case CURLE_OPERATION_TIMEDOUT:
            throw HttpError(HttpError::Kind::Timeout, url + ": no answer within the time-out of " +
                                                          durationText(limits_.totalTimeout) + " (" +
                                                          detail.substr(url.size() + 2) + ")");
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            throw HttpError(HttpError::Kind::BadAddress, detail);
        default:
            throw HttpError(HttpError::Kind::Unreachable, detail);
    }
    long status = 0;
    check(curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status), "libcurl");
    if (status != 200)
        throw HttpError(HttpError::Kind::HttpStatus, url + ": HTTP status " + std::to_string(status), status);
    return std::move(sink.data);
}

}  // namespace zv::pki::chain
