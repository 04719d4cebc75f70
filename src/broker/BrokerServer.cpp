/*
 * Runs the broker's single service thread. start() launches serviceMain, which accepts one peer
 * checked by its credentials, closes the listening socket and serves the connection with a
 * BrokerService. Every descriptor the thread blocks on is recorded under mutex_ through watch(),
 * so stop() on the main thread can shut it down; finished_ with its condition variable tells
 * stop() when serviceMain is done.
 */
#include "broker/BrokerServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "broker/BrokerService.h"
#include "ipc/DebugLog.h"
#include "ipc/SocketChannel.h"

namespace zv::broker {

BrokerServer::BrokerServer(core::IPdfCore* core, pid_t hostProcessId, Zarvena::UniqueFd listening,
                           std::filesystem::path socketPath)
    : core_(core),
      hostProcessId_(hostProcessId),
      listening_(std::move(listening)),
      socketPath_(std::move(socketPath)) {}

BrokerServer::~BrokerServer() {
    if (thread_.joinable()) thread_.detach();
    removeSocket();
}

void BrokerServer::removeSocket() {
    // socketPath_ is cleared after unlinking, so the destructor's call after an explicit
    // removeSocket() does nothing.
    if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
    socketPath_.clear();
}

bool BrokerServer::start() {
    try {
        thread_ = std::thread([this] { serviceMain(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool BrokerServer::stop(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    // shutdown rather than close: the service thread keeps ownership of the descriptors, but its
    // blocking accept or read returns at once.
    if (listeningFd_ >= 0) ::shutdown(listeningFd_, SHUT_RDWR);
    if (clientFd_ >= 0) ::shutdown(clientFd_, SHUT_RDWR);
    // false means serviceMain has not finished within grace; the thread is then not joined.
    if (!finishedChanged_.wait_for(lock, grace, [this] { return finished_; })) return false;
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    return true;
}

void BrokerServer::watch(int* slot, int fd) {
    std::lock_guard lock(mutex_);
    *slot = fd;
    // A descriptor registered after stop() has run is shut down on the spot, so the thread cannot
    // block on it after the stop.
    if (fd >= 0 && stopping_) ::shutdown(fd, SHUT_RDWR);
}

bool BrokerServer::acceptClient(Zarvena::UniqueFd& client) {
    for (;;) {
        Zarvena::UniqueFd peer(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!peer) {
            // An interrupted call, or a peer that dropped before being accepted, does not end the
            // wait for a client.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return false;
        }
        ucred credentials{};
        socklen_t size = sizeof credentials;
        // A peer whose credentials cannot be read is dropped as peer leaves scope, and the wait
        // continues.
        if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) continue;
        // Both the effective user id and the exact pid must match, so another process of the same
        // user is refused too.
        if (credentials.uid != ::geteuid() || credentials.pid != hostProcessId_) {
            ipc::logText("refused a connection from process " + std::to_string(credentials.pid) + " of user " +
                         std::to_string(credentials.uid) + ": only the host process " + std::to_string(hostProcessId_) +
                         " may connect");
            continue;
        }
        client = std::move(peer);
        return true;
    }
}

void BrokerServer::serviceMain() {
    watch(&listeningFd_, listening_.get());
    Zarvena::UniqueFd client;
    const bool accepted = acceptClient(client);
    // One connection in the broker's life: later clients find nobody
    // listening.
    watch(&listeningFd_, -1);
    // The slot is cleared before reset closes the descriptor, so stop() never shuts down a
    // descriptor number that may already belong to something else.
    listening_.reset();

    if (!accepted) {
        ipc::debugText("no client connected");
    } else if (core_ == nullptr) {
        ipc::debugText("the signature core is not bound: nothing to serve");
    } else {
        // The number is taken before client is moved into the channel, which owns the descriptor
        // from here on.
        const int fd = client.get();
        ipc::SocketChannel channel(std::move(client));
        watch(&clientFd_, fd);
        BrokerService service(*core_);
        const ipc::IpcStatus status = service.serve(channel);
        ipc::debugText("serving ended with status " + std::to_string(status));
        watch(&clientFd_, -1);
    }

    // Set last, after both slots are back to -1, so stop() joins only a thread that has nothing
    // left to block on.
    std::lock_guard lock(mutex_);
    finished_ = true;
    finishedChanged_.notify_all();
}

}  // namespace zv::broker
