/*
 * Carries the channel over a connected socket descriptor. read returns the bytes received, or 0
 * for both end of stream and error. write and writeParts keep sending until every byte is out,
 * retrying after EINTR. writeParts turns the non-empty parts into an iovec list and sends it with
 * sendmsg in batches of at most IOV_MAX, moving past whatever each call sent.
 */
#include "ipc/SocketChannel.h"

#include <limits.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace zv::ipc {

std::size_t SocketChannel::read(std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t n = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        // Any error other than EINTR is reported as 0, the same value as a closed peer.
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
        // send may take fewer bytes than offered; the rest goes in the next pass.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool SocketChannel::writeParts(std::span<const std::span<const std::uint8_t>> parts) {
    std::vector<iovec> pieces;
    pieces.reserve(parts.size());
    for (const auto& part : parts)
        if (!part.empty()) pieces.push_back({const_cast<std::uint8_t*>(part.data()), part.size()});
    std::size_t first = 0;
    while (first < pieces.size()) {
        msghdr message{};
        message.msg_iov = pieces.data() + first;
        // One sendmsg takes at most IOV_MAX entries; any further pieces go in later passes.
        message.msg_iovlen = std::min<std::size_t>(pieces.size() - first, IOV_MAX);
        const ssize_t n = ::sendmsg(fd_.get(), &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Skips what was sent; a piece sent in part keeps its rest.
        auto left = static_cast<std::size_t>(n);
        while (first < pieces.size() && left >= pieces[first].iov_len) left -= pieces[first++].iov_len;
        // For example, with pieces of 10 and 20 bytes and n = 15, the first piece is skipped, and
        // the second starts 5 bytes in with 15 left.
        if (left != 0) {
            pieces[first].iov_base = static_cast<std::uint8_t*>(pieces[first].iov_base) + left;
            pieces[first].iov_len -= left;
        }
    }
    return true;
}

}  // namespace zv::ipc
