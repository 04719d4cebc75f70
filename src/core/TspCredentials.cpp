/*
 * Finds the user name and password for a time-stamp service when its URL carries none. The
 * environment variables come first and are read once per process; the per-user credentials file
 * comes after them. The file is opened without blocking and must be a small regular file owned by
 * the effective user, with no group or other permission bits. It is read into a buffer wiped on
 * destruction and scanned line by line for the URL. A file that fails a check throws TspError
 * instead of being skipped.
 */
#include "core/TspCredentials.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "pki/tsp/TspError.h"
#include "registry/HivePath.h"
#include "zvlib/EnvironmentSecret.h"
#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

namespace zv::core {
namespace {

namespace win = Zarvena::win;

// A credentials file is a few lines; anything much larger is not one.
constexpr std::size_t kLargestFile = 1 << 20;

// Zeroes the file's bytes when it leaves scope, also when refuse throws partway through, so the
// password does not stay in freed memory.
struct Wiped {
    std::string text;
    ~Wiped() { ::explicit_bzero(text.data(), text.size()); }
};

std::string_view withoutTrailingSlash(std::string_view url) {
    if (!url.empty() && url.back() == '/') url.remove_suffix(1);
    return url;
}

// Newline is not needed here because lines are split at '\n' first; '\r' is included so CRLF files
// work.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The next word of `line`, taken off its front.
std::string_view nextWord(std::string_view& line) {
    // The view is advanced past the word, so two calls read URL then user; what is left, inner
    // spaces included, becomes the password.
    line = trimmed(line);
    std::size_t end = 0;
    while (end < line.size() && !isBlank(line[end])) ++end;
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

[[noreturn]] void refuse(const std::filesystem::path& file, const std::string& why) {
    throw pki::tsp::TspError(win::TSP_E_BAD_REQUEST,
                             "the time-stamp credentials file " + file.string() + " " + why +
                                 "; it is not used. Make it a file of your own that only you may read: chmod 600 " +
                                 file.string());
}

std::string modeText(mode_t mode) {
    char text[8];
    // Keeps permission and special bits and prints four octal digits, e.g. st_mode 0100640 gives
    // "0640".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::optional<pki::chain::HttpAuth> environmentTspCredentials() {
    // A function-local static is initialized once even under concurrent calls, so the password is
    // taken at the first call and every later call returns the same result.
    static const std::optional<pki::chain::HttpAuth> taken = []() -> std::optional<pki::chain::HttpAuth> {
        pki::chain::HttpAuth auth;
        const bool password = zv::takeEnvironmentSecret(kTspPasswordVariable, auth.password);
        const char* user = std::getenv(kTspUserVariable);
        // A password without a user, or with an empty user, yields nothing, and the taken password
        // is wiped because it will not be used.
        if (!password || user == nullptr || *user == '\0') {
            ::explicit_bzero(auth.password.data(), auth.password.size());
            return std::nullopt;
        }
        auth.user = user;
        return auth;
    }();
    return taken;
}

std::filesystem::path tspCredentialsFile() { return registry::userConfigFolder() / "tsp-credentials"; }

std::optional<pki::chain::HttpAuth> credentialsLineFor(std::string_view text, std::string_view url) {
    const std::string_view wanted = withoutTrailingSlash(url);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // On the last line, with no newline, find gives npos and the whole remainder is used up,
        // ending the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        const std::string_view lineUrl = nextWord(line);
        const std::string_view user = nextWord(line);
        const std::string_view password = trimmed(line);
        // A line with only a URL is skipped; one with URL and user but no password matches with an
        // empty password.
        if (user.empty() || withoutTrailingSlash(lineUrl) != wanted) continue;
        return pki::chain::HttpAuth{std::string(user), std::string(password)};
    }
    return std::nullopt;
}

std::optional<pki::chain::HttpAuth> fileTspCredentials(const std::filesystem::path& file, std::string_view url) {
    // Not blocking: a named pipe in its place must not hold the signature up.
    Zarvena::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) {
        // A missing file, or a path through a non-directory, simply means no credentials; any
        // other open failure is refused.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        refuse(file, std::string("cannot be opened (") + ::strerror(errno) + ")");
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) refuse(file, std::string("cannot be examined (") + ::strerror(errno) + ")");
    if (!S_ISREG(info.st_mode)) refuse(file, "is not a regular file");
    if (info.st_uid != ::geteuid()) refuse(file, "belongs to another user");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        refuse(file, "may be used by group or others (mode " + modeText(info.st_mode) + ")");
    // st_size fixes the buffer once: a file that shrinks stops the loop at end of file and only
    // bytes read are scanned, and one that grows is cut at the old size.
    if (static_cast<std::size_t>(info.st_size) > kLargestFile) refuse(file, "is too large");

    Wiped content;
    content.text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < content.text.size()) {
        const ssize_t n = ::read(fd.get(), content.text.data() + done, content.text.size() - done);
        // A read interrupted by a signal is retried rather than refused.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) refuse(file, std::string("cannot be read (") + ::strerror(errno) + ")");
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return credentialsLineFor(std::string_view(content.text).substr(0, done), url);
}

std::optional<pki::chain::HttpAuth> tspCredentialsFor(const std::string& url) {
    const pki::chain::UrlCredentials split = pki::chain::splitUrlCredentials(url);
    // When the URL itself carries credentials, nothing is added here.
    if (split.auth) return std::nullopt;
    if (auto fromEnvironment = environmentTspCredentials()) return fromEnvironment;
    return fileTspCredentials(tspCredentialsFile(), split.url);
}

}  // namespace zv::core
