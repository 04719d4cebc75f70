#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/BatchError.h"
#include "batch/BatchObserver.h"
#include "wizard/BatchJob.h"

namespace zv::wizard::test {

inline constexpr std::uint32_t kCancelled = 1223;

// Calls posted from any thread, run by the test when it drains the queue.
class ManualQueue : public UiQueue {
public:
    void post(std::function<void()> call) override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(std::move(call));
        }
        posted_.notify_all();
    }

    // Runs the posted calls until `done` holds; false after 10 s without it.
    bool drainUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            std::function<void()> call;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!posted_.wait_until(lock, deadline, [this] { return !calls_.empty(); })) return false;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> calls_;
};

// A one-shot gate the worker waits at until the test opens it.
class Gate {
public:
    void open() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// What the fake engine does: one outcome per document (0 success), an
// optional wait before the outcome of one document, and the run's result
// (nullopt: 0, or ERROR_CANCELLED after the observer asked to stop).
struct FakeScript {
    explicit FakeScript(std::vector<std::uint32_t> documents) : outcomes(std::move(documents)) {}

    std::vector<std::uint32_t> outcomes;
    std::optional<std::uint32_t> result;
    int waitBeforeOutcomeOf = 0;  // counted from 1; 0 none
    std::function<void()> prepareThrows;
    std::function<void()> runThrows;
    std::u16string logPath = u"/tmp/batch.log";
};

// Plays a FakeScript as the engine would, through the settings' observer.
class FakeBatchJob : public BatchJob {
public:
    FakeBatchJob(FakeScript script, Gate* gate = nullptr) : script_(std::move(script)), gate_(gate) {}

    void prepare(Mode mode, const batch::BatchSettings& settings) override {
        preparedMode = mode;
        prepared = settings;
        if (script_.prepareThrows) script_.prepareThrows();
        observer_ = settings.Observer;
        observer_->OnStart(static_cast<std::int32_t>(script_.outcomes.size()));
        observer_->SetLogPath(script_.logPath);
    }

    std::uint32_t run(Mode, std::int32_t& successful) override {
        if (script_.runThrows) script_.runThrows();
        successful = 0;
        for (std::size_t i = 0; i < script_.outcomes.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            observer_->OnDocument(u"doc" + std::u16string(index < 10 ? u"0" : u"") + number(index) + u".pdf", index);
            if (index == script_.waitBeforeOutcomeOf && gate_ != nullptr) gate_->wait();
            if (script_.outcomes[i] == 0) ++successful;
            if (!observer_->OnResult(script_.outcomes[i])) {
                stoppedAfter = index;
                return kCancelled;
            }
        }
        return script_.result.value_or(0);
    }

    batch::BatchSettings prepared;
    std::optional<Mode> preparedMode;
    int stoppedAfter = 0;  // read after the run ended

private:
    static std::u16string number(int value) {
        const std::string text = std::to_string(value);
        return std::u16string(text.begin(), text.end());
    }

    FakeScript script_;
    Gate* gate_;
    batch::BatchObserver* observer_ = nullptr;
};

}  // namespace zv::wizard::test
