#include "broker/BrokerProgram.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "broker/BrokerCommandLine.h"
#include "broker/BrokerServer.h"
#include "broker/CoreBinding.h"
#include "broker/HostProcess.h"
#include "broker/ListeningSocket.h"
#include "broker/TerminationSignals.h"
#include "ipc/ChannelPath.h"
#include "ipc/DebugLog.h"

namespace zv::broker {
namespace {

using namespace std::chrono_literals;

// How long the service thread may take to notice that serving is over.
constexpr auto kStopGrace = 2s;

// $XDG_RUNTIME_DIR when the socket folder would lie in it and it does not
// exist; nullopt otherwise.
std::optional<std::string> missingRuntimeFolder(const std::filesystem::path& socketFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return std::nullopt;
    if (socketFolder.parent_path() != std::filesystem::path(runtime)) return std::nullopt;
    struct stat info {};
    if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) return std::nullopt;
    return std::string(runtime);
}

}  // namespace

int runBroker(std::u16string_view commandLine) {
    // Before any thread starts, so that every thread inherits the mask and
    // only the wait below takes these signals.
    const auto signals = TerminationSignals::block();
    core::IPdfCore* core = bindCore();

    const auto parsed = parseBrokerCommandLine(commandLine);
    if (!parsed) {
        ipc::debugText("usage: zvpdfbroker --ipc=<channel> --proc=<host process id>");
        return kExitFailed;
    }
    const auto host = HostProcess::open(parsed->hostProcessId);
    if (!host) {
        ipc::debugText("no host process " + std::to_string(parsed->hostProcessId));
        return kExitFailed;
    }

    std::string reason;
    const auto path = ipc::ChannelPath::socketPath(parsed->channel, &reason);
    if (!path) {
        ipc::debugText(reason);
        return kExitFailed;
    }
    // The runtime folder is the session's, made by the login: the broker
    // creates its own folder inside, never the runtime folder itself.
    if (const auto runtime = missingRuntimeFolder(path->parent_path())) {
        ipc::logText("the runtime folder " + *runtime + " (XDG_RUNTIME_DIR) does not exist; cannot create the channel");
        return kExitFailed;
    }
    if (!ipc::ChannelPath::prepareFolder(path->parent_path(), &reason)) {
        ipc::debugText(reason);
        return kExitFailed;
    }
    Zarvena::UniqueFd listening = listenAt(*path, &reason);
    if (!listening) {
        ipc::debugText(reason);
        return kExitFailed;
    }

    BrokerServer server(core, host->id(), std::move(listening), *path);
    if (!server.start()) {
        ipc::debugText("the service thread cannot be started");
        return kExitFailed;
    }
    const HostProcess::Wait wait = host->waitForExitOr(signals ? signals->fd() : -1);
    if (wait == HostProcess::Wait::Interrupted) {
        // Ended from outside: the socket goes first, then the signal takes
        // its course (a client still being served loses its channel).
        const int sig = signals->take();
        server.removeSocket();
        std::fflush(nullptr);
        TerminationSignals::endBy(sig != 0 ? sig : SIGTERM);
    }
    const int exitCode = wait == HostProcess::Wait::HostEnded ? kExitHostEnded : kExitFailed;
    if (!server.stop(kStopGrace)) {
        server.removeSocket();
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}

}  // namespace zv::broker
