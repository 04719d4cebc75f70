#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zv::plugin {

// One thread kept for core calls: starting a thread for each of the several
// core calls of every signature costs more than most of those calls. It
// ends with this object (at the plug-in's unload at the latest).
class WorkerThread {
public:
    enum class Start { Started, Busy, Failed };

    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs job on the thread, then done (after the thread is free again, so
    // whoever waits for done may start the next job at once). Busy while an
    // earlier job runs (a call made from the host's events during a core
    // call); Failed when the thread cannot be started (errno says why).
    Start start(std::function<void()> job, std::function<void()> done);

    // The worker of this plug-in.
    static WorkerThread& shared();

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    std::function<void()> done_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace zv::plugin
