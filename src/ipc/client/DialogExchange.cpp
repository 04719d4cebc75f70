/*
 * Runs a blocking exchange on a worker thread while the caller waits: the host polls a flag that
 * the worker sets (with release order) once the exchange returns. Without a host, the caller
 * simply blocks in join.
 */
#include "ipc/client/DialogExchange.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "zvlib/WinError.h"

namespace zv::ipc {

std::uint32_t runDialogExchange(const std::function<void()>& exchange, ProxyHost* host) {
    std::atomic<bool> finished{false};
    std::thread worker;
    try {
        worker = std::thread([&] {
            exchange();
            finished.store(true, std::memory_order_release);
        });
    } catch (const std::system_error& failure) {
        const std::uint32_t code = Zarvena::win::errnoToWin32(failure.code().value());
        // A code that maps to 0 would read as success, so it becomes the out-of-memory code
        // instead.
        return code != 0 ? code : Zarvena::win::ERROR_NOT_ENOUGH_MEMORY;
    }
    if (host != nullptr) host->waitForDialog([&] { return finished.load(std::memory_order_acquire); });
    worker.join();
    return 0;
}

}  // namespace zv::ipc
