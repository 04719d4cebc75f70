/*
 * Starts the broker through the host's sandbox table and connects to its Unix socket, with one
 * attempt for the life of this object. connect records the first outcome in attempted_ and
 * connected_, so later calls return it unchanged. waitForSocket watches the broker through a pidfd
 * and retries the connection after short pauses. It stops on success, when the broker ends, when
 * the socket's folder is not private, or when totalWait_ runs out. On success the connected socket
 * goes into a SocketChannel owned by a new IpcClient.
 */
#include "ipc/client/BrokerConnector.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include "ipc/Pidfd.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "ipc/ChannelPath.h"
#include "ipc/DebugLog.h"
#include "ipc/SocketChannel.h"

namespace zv::ipc {
namespace {

using namespace std::chrono_literals;

// The pause used while the folder is missing or nobody listens yet; kBusy is the longer pause
// after connect reports EAGAIN.
constexpr auto kNotThereYet = 25ms;
constexpr auto kBusy = 50ms;

// A pidfd turns readable once its process ends, so a zero-timeout poll answers without blocking. A
// negative descriptor counts as ended, so a failed pidfdOpen makes waitForSocket give up on its
// first pass.
bool hasExited(int process) {
    if (process < 0) return true;
    pollfd watch{process, POLLIN, 0};
    return ::poll(&watch, 1, 0) > 0;
}

}  // namespace

Zarvena::UniqueFd BrokerConnector::waitForSocket(std::u16string_view channel, int brokerProcess) {
    std::string reason;
    const auto path = ChannelPath::socketPath(channel, &reason);
    if (!path) {
        debugText(reason);
        return {};
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Only the path's bytes are copied; the terminating zero comes from address being
    // zero-initialised.
    std::memcpy(address.sun_path, path->c_str(), path->native().size());

    // One deadline for the whole wait, not for each attempt.
    const auto deadline = std::chrono::steady_clock::now() + totalWait_;
    for (;;) {
        if (hasExited(brokerProcess)) {
            debugText("the broker process has ended");
            return {};
        }
        auto pause = kNotThereYet;
        // A missing folder means the broker has not created it yet, so the loop waits. An unsafe
        // folder ends the wait without any connect to a socket inside it.
        switch (ChannelPath::checkFolder(path->parent_path())) {
            case ChannelPath::FolderState::Unsafe:
                debugText(path->parent_path().native() + " is not a private folder of this user");
                return {};
            case ChannelPath::FolderState::Missing:
                break;
            case ChannelPath::FolderState::Private: {
                Zarvena::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
                if (!fd) return {};
                if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
                // ENOENT and ECONNREFUSED mean the socket is not bound or not listening yet, and
                // EINTR was an interrupted call; these are retried, and any other error ends the
                // wait.
                if (errno == EAGAIN) {
                    pause = kBusy;
                } else if (errno != ENOENT && errno != ECONNREFUSED && errno != EINTR) {
                    debugText(std::string("connect: ") + std::strerror(errno));
                    return {};
                }
                break;
            }
        }
        // Checked before sleeping, so the wait never sleeps past the deadline; with 10 s and 25 ms
        // pauses, that allows at most about 400 attempts.
        if (std::chrono::steady_clock::now() + pause > deadline) {
            debugText("the broker's socket did not appear in time");
            return {};
        }
        std::this_thread::sleep_for(pause);
    }
}

bool BrokerConnector::connect(SandboxTable& table, std::u16string_view brokerFileName) {
    if (attempted_) return connected_;
    attempted_ = true;
    if (!table.canStartBroker()) return false;

    std::array<char16_t, kChannelNameUnits> channel{};
    const pid_t broker = table.startBroker(brokerFileName, channel);
    if (broker <= 0) return false;
    // Forces a terminator in case startBroker filled every unit of the channel name.
    channel.back() = u'\0';

    // Watch the broker through a pidfd: it cannot be confused with another
    // process that reuses the id.
    Zarvena::UniqueFd process(pidfdOpen(broker));
    Zarvena::UniqueFd socket = waitForSocket(std::u16string_view(channel.data()), process.get());
    if (!socket) {
        debugText("!! SandboxPI IPC Client connection Failed");
        // The signal goes through the pidfd, so it can only reach this broker, and only while it
        // still runs.
        if (process && !hasExited(process.get())) pidfdSendSignal(process.get(), SIGTERM);
        return false;
    }
    client_ = std::make_unique<IpcClient>(std::make_unique<SocketChannel>(std::move(socket)));
    connected_ = true;
    return true;
}

}  // namespace zv::ipc
