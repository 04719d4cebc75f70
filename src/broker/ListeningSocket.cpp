#include "broker/ListeningSocket.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace zv::broker {

Zarvena::UniqueFd listenAt(const std::filesystem::path& path, std::string* error) {
    auto fail = [&](const char* step) {
        if (error != nullptr) *error = std::string(step) + " " + path.native() + ": " + std::strerror(errno);
        return Zarvena::UniqueFd();
    };
    sockaddr_un address{};
    if (path.native().size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return fail("bind");
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());

    Zarvena::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fail("socket");
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail("bind");
    if (::listen(fd.get(), 4) != 0) {
        const int saved = errno;
        ::unlink(path.c_str());
        errno = saved;
        return fail("listen");
    }
    return fd;
}

}  // namespace zv::broker
