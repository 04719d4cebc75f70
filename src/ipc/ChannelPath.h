#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zv::ipc {

// Where the broker's socket for a channel lives: the private folder
// $XDG_RUNTIME_DIR/zarvena (else /tmp/zarvena-<uid>), then the channel name.
// Only the owner may enter the folder, so only processes of the same user can
// reach or plant a socket there.
class ChannelPath {
public:
    enum class FolderState { Missing, Private, Unsafe };

    // The folder for this process's user.
    static std::filesystem::path folder();

    // The socket path of a channel, or nullopt (with the reason in `error`)
    // when the name cannot stand for one file of the folder: empty, "." or
    // "..", a '/' or a zero unit, or a path too long for a socket address.
    static std::optional<std::filesystem::path> socketPath(std::u16string_view channel, std::string* error);

    // Missing; Private: a real directory owned by this user that group and
    // others cannot use; else Unsafe.
    static FolderState checkFolder(const std::filesystem::path& folder);

    // Creates the folder (mode 0700) when missing; false, with the reason,
    // when it cannot be created or is not private.
    static bool prepareFolder(const std::filesystem::path& folder, std::string* error);
};

}  // namespace zv::ipc
