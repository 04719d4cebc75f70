/*
 * Resolves where a channel's Unix socket lives. socketPath joins the user's folder and a checked
 * channel name. prepareFolder creates that folder and accepts it only when checkFolder finds it
 * private.
 */
#include "ipc/ChannelPath.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "zvlib/TextCodec.h"

namespace zv::ipc {
namespace {

void setError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

}  // namespace

std::filesystem::path ChannelPath::folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty XDG_RUNTIME_DIR is ignored; in that case user 1000 gets
    // /tmp/zarvena-1000.
    if (runtime != nullptr && runtime[0] == '/') return std::filesystem::path(runtime) / "zarvena";
    return std::filesystem::path("/tmp") / ("zarvena-" + std::to_string(::getuid()));
}

std::optional<std::filesystem::path> ChannelPath::socketPath(std::u16string_view channel, std::string* error) {
    // The name comes from the command line: it must not leave the folder.
    if (channel.empty() || channel == u"." || channel == u".." ||
        channel.find_first_of(std::u16string_view(u"/\0", 2)) != std::u16string_view::npos) {
        // The view of length 2 lets find_first_of also catch a zero unit, which would cut the path
        // short once it is passed as a C string.
        setError(error, "channel name is not a plain file name");
        return std::nullopt;
    }
    const std::filesystem::path path = folder() / Zarvena::text::utf16ToUtf8(std::u16string(channel));
    // The test is >= because sun_path must also hold the terminating zero.
    if (path.native().size() >= sizeof(sockaddr_un::sun_path)) {
        setError(error, "socket path too long: " + path.native());
        return std::nullopt;
    }
    return path;
}

ChannelPath::FolderState ChannelPath::checkFolder(const std::filesystem::path& folder) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place is not a directory
    // and counts as Unsafe.
    if (::lstat(folder.c_str(), &info) != 0) return errno == ENOENT ? FolderState::Missing : FolderState::Unsafe;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) return FolderState::Unsafe;
    return FolderState::Private;
}

bool ChannelPath::prepareFolder(const std::filesystem::path& folder, std::string* error) {
    // An existing folder passes here and then faces the same checks, so one owned by another user
    // or open to others is refused.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        setError(error, "cannot create " + folder.native() + ": " + std::strerror(errno));
        return false;
    }
    if (checkFolder(folder) != FolderState::Private) {
        setError(error, folder.native() + " is not a private folder of this user (mode 0700)");
        return false;
    }
    return true;
}

}  // namespace zv::ipc
