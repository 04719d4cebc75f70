#include "ZarvenaPDF/RunOnWorker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/MessageCodes.h"
#include "zvlib/WinError.h"

namespace zv::plugin {
namespace {

// How long the host's thread sleeps between two rounds of its events.
constexpr auto kEventInterval = std::chrono::milliseconds(10);

struct Shared {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    CoreStep result;
};

}  // namespace

CoreStep RunOnWorker(IHostApi& host, const std::function<CoreStep()>& job, bool restoreWaitCursor) {
    Shared shared;
    std::thread worker;
    try {
        worker = std::thread([&shared, &job] {
            CoreStep result;
            try {
                result = job();
            } catch (...) {
                // Core calls do not throw; a proxy that runs out of memory might.
                result = CoreStep{Zarvena::win::ERROR_NOT_ENOUGH_MEMORY, zv::core::MsgThreading};
            }
            std::lock_guard lock(shared.mutex);
            shared.result = result;
            shared.done = true;
            shared.ended.notify_one();
        });
    } catch (const std::system_error& failure) {
        std::uint32_t code = Zarvena::win::errnoToWin32(failure.code().value());
        if (code == 0) code = Zarvena::win::ERROR_NOT_ENOUGH_MEMORY;
        return CoreStep{code, zv::core::MsgThreading};
    }

    host.setWaitCursor(true);
    for (;;) {
        {
            std::unique_lock lock(shared.mutex);
            if (shared.ended.wait_for(lock, kEventInterval, [&] { return shared.done; })) break;
        }
        host.processEvents();
        if (restoreWaitCursor) host.setWaitCursor(true);
    }
    worker.join();
    host.setWaitCursor(false);
    return shared.result;
}

}  // namespace zv::plugin
