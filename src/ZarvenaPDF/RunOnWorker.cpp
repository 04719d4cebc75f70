#include "ZarvenaPDF/RunOnWorker.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "ZarvenaPDF/WorkerThread.h"
#include "contracts/MessageCodes.h"
#include "zvlib/BoundaryGuard.h"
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
    auto work = [&shared, &job] {
        // Core calls do not throw; a proxy that runs out of memory might.
        shared.result = zv::guardOr(CoreStep{Zarvena::win::ERROR_NOT_ENOUGH_MEMORY, zv::core::MsgThreading}, job);
    };
    auto finished = [&shared] {
        std::lock_guard lock(shared.mutex);
        shared.done = true;
        shared.ended.notify_one();
    };
    std::thread own;
    switch (WorkerThread::shared().start(work, finished)) {
        case WorkerThread::Start::Started:
            break;
        case WorkerThread::Start::Failed: {
            std::uint32_t code = Zarvena::win::errnoToWin32(errno);
            if (code == 0) code = Zarvena::win::ERROR_NOT_ENOUGH_MEMORY;
            return CoreStep{code, zv::core::MsgThreading};
        }
        case WorkerThread::Start::Busy:
            // A core call made while another one runs (from the host's
            // events): a thread of its own.
            try {
                own = std::thread([&] {
                    work();
                    finished();
                });
            } catch (const std::system_error& failure) {
                std::uint32_t code = Zarvena::win::errnoToWin32(failure.code().value());
                if (code == 0) code = Zarvena::win::ERROR_NOT_ENOUGH_MEMORY;
                return CoreStep{code, zv::core::MsgThreading};
            }
            break;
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
    if (own.joinable()) own.join();
    host.setWaitCursor(false);
    return shared.result;
}

}  // namespace zv::plugin
