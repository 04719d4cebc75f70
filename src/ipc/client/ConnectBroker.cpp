/*
 * Keeps one process-wide connector and CoreProxy behind a mutex. ConnectBroker connects once and
 * builds the proxy after the first success, and brokerCore hands that proxy out, or null before
 * then.
 */
#include "ipc/client/ConnectBroker.h"

#include <memory>
#include <mutex>

#include "ipc/client/BrokerConnector.h"
#include "ipc/client/CoreProxy.h"

namespace zv::ipc {
namespace {

struct ProcessConnection {
    std::mutex mutex;
    BrokerConnector connector;
    std::unique_ptr<CoreProxy> proxy;
};

ProcessConnection& processConnection() {
    // A function-local static: built on first use, shared by both functions.
    static ProcessConnection connection;
    return connection;
}

}  // namespace

bool ConnectBroker(SandboxTable& table, std::u16string_view brokerFileName, ProxyHost* host) {
    ProcessConnection& connection = processConnection();
    std::lock_guard lock(connection.mutex);
    const bool connected = connection.connector.connect(table, brokerFileName);
    // The proxy is made once, with the host of the first successful call; later hosts are ignored.
    if (connected && !connection.proxy)
        connection.proxy = std::make_unique<CoreProxy>(*connection.connector.client(), host);
    return connected;
}

zv::core::IPdfCore* brokerCore() {
    ProcessConnection& connection = processConnection();
    std::lock_guard lock(connection.mutex);
    return connection.proxy.get();
}

}  // namespace zv::ipc
