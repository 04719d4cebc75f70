/*
 * Names temporaries with a fixed prefix, the process id, a counter and a fixed suffix, so names
 * are unique per process and their owner can be read back. It also removes temporaries whose owner
 * process has ended.
 */
#include "batch/TemporaryOutput.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <system_error>

namespace zv::batch {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = ".zvpdf-";
constexpr std::string_view kSuffix = ".partial";

// Atomic, so threads of one process get distinct numbers.
std::atomic<unsigned long> counter{0};

bool processAlive(pid_t pid) {
    // The own process is alive without asking kill.
    if (pid == ::getpid()) return true;
    // EPERM: it lives, under another user.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

fs::path temporaryPath(const fs::path& folder) {
    // For example, pid 4242 on its third call gives .zvpdf-4242-3.partial in the folder.
    return folder /
           (std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::to_string(++counter) + std::string(kSuffix));
}

std::optional<pid_t> temporaryOwner(const std::string& name) {
    const std::string_view text(name);
    // Something must lie between the prefix and the suffix.
    if (text.size() <= kPrefix.size() + kSuffix.size() || !text.starts_with(kPrefix) || !text.ends_with(kSuffix))
        return std::nullopt;
    const std::string_view middle = text.substr(kPrefix.size(), text.size() - kPrefix.size() - kSuffix.size());
    const std::size_t dash = middle.find('-');
    // A dash at position 0 leaves no process id.
    if (dash == std::string_view::npos || dash == 0) return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(middle.data(), middle.data() + dash, pid);
    // The whole part before the dash must parse as a positive number.
    if (error != std::errc() || end != middle.data() + dash || pid <= 0) return std::nullopt;
    unsigned long n = 0;
    const auto [end2, error2] = std::from_chars(middle.data() + dash + 1, middle.data() + middle.size(), n);
    // The counter part must be all digits. It is parsed only to check the name.
    if (error2 != std::errc() || end2 != middle.data() + middle.size()) return std::nullopt;
    return pid;
}

int removeStaleTemporaries(const fs::path& folder) {
    int removed = 0;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // An unreadable folder removes nothing.
    if (error) return 0;
    for (const fs::directory_entry& entry : it) {
        const std::optional<pid_t> owner = temporaryOwner(entry.path().filename().string());
        // Unrecognised names and temporaries of live processes are kept.
        if (!owner || processAlive(*owner)) continue;
        std::error_code ignored;
        // Only regular files and symbolic links are unlinked, so a directory with such a name
        // stays.
        if (!entry.is_symlink(ignored) && !entry.is_regular_file(ignored)) continue;
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace zv::batch
