#pragma once

#include "ipc/ByteChannel.h"
#include "zvlib/UniqueFd.h"

namespace zv::ipc {

// A connected stream socket as the channel.
class SocketChannel final : public ByteChannel {
public:
    explicit SocketChannel(Zarvena::UniqueFd fd) : fd_(std::move(fd)) {}

    std::size_t read(std::span<std::uint8_t> buffer) override;
    bool write(std::span<const std::uint8_t> bytes) override;
    // One sendmsg over all the parts (more only when the socket takes part).
    bool writeParts(std::span<const std::span<const std::uint8_t>> parts) override;

    int fd() const { return fd_.get(); }

private:
    Zarvena::UniqueFd fd_;
};

}  // namespace zv::ipc
