#include "ipc/SocketChannel.h"

#include <sys/socket.h>

#include <cerrno>

namespace zv::ipc {

std::size_t SocketChannel::read(std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t n = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return 0;
    }
}

bool SocketChannel::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // A peer that is gone must not kill the process with SIGPIPE.
        const ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace zv::ipc
