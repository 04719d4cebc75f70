#include "broker/BrokerProgram.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "broker/BrokerCommandLine.h"
#include "broker/BrokerServer.h"
#include "broker/CoreBinding.h"
#include "broker/HostProcess.h"
#include "broker/ListeningSocket.h"
#include "ipc/ChannelPath.h"
#include "ipc/DebugLog.h"

namespace zv::broker {
namespace {

using namespace std::chrono_literals;

// How long the service thread may take to notice that serving is over.
constexpr auto kStopGrace = 2s;

}  // namespace

int runBroker(std::u16string_view commandLine) {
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
    if (!path || !ipc::ChannelPath::prepareFolder(path->parent_path(), &reason)) {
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
    const int exitCode = host->waitForExit() ? kExitHostEnded : kExitFailed;
    if (!server.stop(kStopGrace)) {
        server.removeSocket();
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}

}  // namespace zv::broker
