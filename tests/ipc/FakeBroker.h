#pragma once

// A scripted broker on the other end of a socket pair: for every request it
// runs the test's script, which writes whatever reply the test wants.

#include <sys/socket.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ipc/MessageEncoder.h"
#include "ipc/MessageReceiver.h"
#include "ipc/SocketChannel.h"
#include "ipc/client/IpcClient.h"

namespace wiretest {

class FakeBroker {
public:
    using Script = std::function<void(const zv::ipc::Message& request, zv::ipc::ByteChannel& channel)>;

    explicit FakeBroker(Script script) : script_(std::move(script)) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        brokerFd_.reset(fds[1]);
        client_ =
            std::make_unique<zv::ipc::IpcClient>(std::make_unique<zv::ipc::SocketChannel>(Zarvena::UniqueFd(fds[0])));
        // The thread owns a duplicate, so shutting this end down is safe at
        // any time.
        thread_ = std::thread([this, fd = ::dup(fds[1])] { serve(fd); });
    }
    ~FakeBroker() {
        ::shutdown(brokerFd_.get(), SHUT_RDWR);
        thread_.join();
    }

    zv::ipc::IpcClient& client() { return *client_; }

    std::vector<zv::ipc::Message> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // The broker is gone: the client's reads fail from now on.
    void disconnect() { ::shutdown(brokerFd_.get(), SHUT_RDWR); }

private:
    void serve(int fd) {
        zv::ipc::SocketChannel channel{Zarvena::UniqueFd(fd)};
        zv::ipc::MessageReceiver receiver(channel);
        receiver.receive([&](zv::ipc::Message& request) {
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            script_(request, channel);
            return zv::ipc::IpcOk;
        });
    }

    Script script_;
    Zarvena::UniqueFd brokerFd_;
    std::unique_ptr<zv::ipc::IpcClient> client_;
    std::mutex mutex_;
    std::vector<zv::ipc::Message> requests_;
    std::thread thread_;
};

template <typename... A>
void sendReply(zv::ipc::ByteChannel& channel, std::uint32_t id, const A&... values) {
    const std::array<zv::ipc::Argument, sizeof...(A)> arguments{values...};
    zv::ipc::sendMessage(channel, id, arguments);
}

}  // namespace wiretest
