#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "contracts/PdfCore.h"
#include "zvlib/UniqueFd.h"

namespace zv::broker {

// The service thread and the socket it serves. The thread accepts exactly
// one client, and only the host's own process: a peer of another user or
// another process is refused, logged, and the wait goes on. Once the client
// is accepted nobody else can connect, and the connection is served until it
// ends. With no core bound the client is let in and the channel closed at
// once, so every operation of the plug-in fails without waiting.
class BrokerServer {
public:
    BrokerServer(core::IPdfCore* core, pid_t hostProcessId, Zarvena::UniqueFd listening,
                 std::filesystem::path socketPath);
    BrokerServer(const BrokerServer&) = delete;
    BrokerServer& operator=(const BrokerServer&) = delete;
    // Removes the socket; the service thread must have been stopped.
    ~BrokerServer();

    // Starts the service thread; false when it cannot be started.
    bool start();

    // Wakes the service thread out of its wait for a client or a request and
    // waits up to `grace` for it to end. false when it is still busy (inside
    // a core operation, such as a dialog): the caller then ends the process.
    bool stop(std::chrono::milliseconds grace);

    // Removes the socket file (done by the destructor too).
    void removeSocket();

private:
    void serviceMain();
    bool acceptClient(Zarvena::UniqueFd& client);
    void watch(int* slot, int fd);

    core::IPdfCore* core_;
    pid_t hostProcessId_;
    Zarvena::UniqueFd listening_;
    std::filesystem::path socketPath_;

    // Descriptors the service thread blocks on, so stop() can shut them
    // down; a descriptor leaves these slots before it is closed.
    std::mutex mutex_;
    std::condition_variable finishedChanged_;
    int listeningFd_ = -1;
    int clientFd_ = -1;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace zv::broker
