#include "broker/ListeningSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zv::broker {
namespace {

// A socket of ours at the path that nobody listens on: the leftover of a
// broker that was killed. A live broker answers a connection (or has its
// queue full); anything that is not our socket is never touched.
bool isStaleSocket(const std::filesystem::path& path, const sockaddr_un& address) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) return false;
    Zarvena::UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!probe) return false;
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return false;
    return errno == ECONNREFUSED;
}

}  // namespace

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
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int bindError = errno;
        if (bindError != EADDRINUSE || !isStaleSocket(path, address)) {
            errno = bindError;
            return fail("bind");
        }
        ::unlink(path.c_str());
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail("bind");
    }
    if (::listen(fd.get(), 4) != 0) {
        const int saved = errno;
        ::unlink(path.c_str());
        errno = saved;
        return fail("listen");
    }
    return fd;
}

}  // namespace zv::broker
