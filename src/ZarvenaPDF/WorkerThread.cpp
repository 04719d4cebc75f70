/*
 * Runs one job at a time on a single long-lived thread. start stores the job and its completion
 * callback under the mutex and wakes the thread, creating it on first use. serve takes both, runs
 * the job unlocked, clears busy_ and then calls done. The destructor sets stopping_ and joins the
 * thread.
 */
#include "ZarvenaPDF/WorkerThread.h"

#include <cerrno>
#include <system_error>

#include "zvlib/LastError.h"

namespace zv::plugin {

WorkerThread::~WorkerThread() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

WorkerThread& WorkerThread::shared() {
    static WorkerThread worker;
    return worker;
}

WorkerThread::Start WorkerThread::start(std::function<void()> job, std::function<void()> done) {
    {
        const std::lock_guard lock(mutex_);
        // busy_ stays set from here until the job returns, so a second start in that span gets
        // Busy.
        if (busy_) return Start::Busy;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { serve(); });
            } catch (const std::system_error& failure) {
                // errno carries the system error code of the failed thread creation.
                errno = failure.code().value();
                return Start::Failed;
            }
        }
        job_ = std::move(job);
        done_ = std::move(done);
        busy_ = true;
    }
    wake_.notify_one();
    return Start::Started;
}

void WorkerThread::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || job_ != nullptr; });
        // A pending job still runs even when stopping_ is set; the thread ends only when it wakes
        // with no job waiting.
        if (job_ == nullptr) return;  // stopping with nothing left to run
        std::function<void()> job = std::move(job_);
        std::function<void()> done = std::move(done_);
        job_ = nullptr;
        done_ = nullptr;
        lock.unlock();
        // Each call starts as on a thread of its own.
        Zarvena::setLastError(0);
        job();
        lock.lock();
        // busy_ is cleared before done runs, so done may start the next job at once.
        busy_ = false;
        lock.unlock();
        done();
        lock.lock();
    }
}

}  // namespace zv::plugin
