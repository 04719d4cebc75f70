/*
 * Runs the sign or verify batch behind the progress page. create() saves the settings, makes the
 * relay the engine's observer, prepares the job on the interface thread and runs it on one worker
 * thread. The relay turns engine callbacks into calls on this page, inline on the interface thread
 * or queued from the worker. batchEnd() closes a run that failed to prepare, failed while running
 * or finished, recording the result in the model.
 */
#include "wizard/ProgressLogic.h"

#include <exception>
#include <utility>

#include "batch/BatchError.h"
#include "pki/keys/Cleanse.h"
#include "zvlib/SystemErrorText.h"

namespace zv::wizard {
namespace {

constexpr const char16_t* kSignTitle = u"Подпись документов";
constexpr const char16_t* kSignSubtitle = u"Cоздание электронной подписи в выбранных документах.";
constexpr const char16_t* kVerifyTitle = u"Проверка документов";
constexpr const char16_t* kVerifySubtitle = u"Проверка электронной подписи в выбранных документах.";
constexpr const char16_t* kErrorPrefix = u"Ошибка: ";
constexpr const char16_t* kSeeDetails = u"Для просмотра подробной информации об ошибке нажмите кнопку \"Далее\"";
constexpr const char16_t* kVerifyDone = u"Проверка пакета документов PDF завершена";
constexpr const char16_t* kSignDone = u"Подписание пакета документов PDF завершено";
constexpr const char16_t* kPressNext = u"Нажмите кнопку \"Далее\"";

constexpr std::uint32_t kFail = 0x80004005u;  // E_FAIL

// std::to_string yields only ASCII digits and a minus sign, so widening each char is exact.
std::u16string number(std::int32_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// The code of an error raised by the engine, as a run result. A plain
// Win32 code takes its HRESULT form: a positive result reads as success on
// the result page, and this one never is.
std::uint32_t failureCode(std::uint32_t code) {
    if (code == 0) return kFail;
    // Examples: 0 gives E_FAIL, 5 gives 0x80070005, and 0x80070002, already above 0xFFFF, passes
    // through.
    if (code <= 0xFFFFu) return 0x80070000u | code;
    return code;
}

}  // namespace

// The wizard's observer. The engine calls it on the user interface thread
// while preparing and on the worker thread while running; what reaches the
// page from the worker goes through the queue.
class ProgressLogic::Relay : public batch::BatchObserver {
public:
    // The thread that builds the relay counts as the user interface thread, so the page must be
    // constructed there.
    Relay(ProgressLogic& page, UiQueue& queue) : page_(page), queue_(queue), uiThread_(std::this_thread::get_id()) {}

    void OnStart(std::int32_t total) override {
        deliver([this, total] { page_.started(total); });
    }
    void SetLogPath(const std::u16string& path) override {
        deliver([this, path] { page_.logPathKnown(path); });
    }
    void OnDocument(const std::u16string& fileName, std::int32_t index) override {
        deliver([this, fileName, index] { page_.documentStarted(fileName, index); });
    }
    bool OnResult(std::uint32_t code) override {
        deliver([this, code] { page_.documentEnded(code); });
        // Read on the worker after each document, hence atomic; returning false once a stop is
        // confirmed is how the page asks the engine to stop.
        return !page_.stopConfirmed_.load();
    }

    void end(std::int32_t successful, std::uint32_t result) {
        deliver([this, successful, result] { page_.batchEnd(successful, result); });
    }

private:
    // Calls on the interface thread, such as those during prepare(), run at once; worker calls are
    // queued so page state is touched only on the interface thread.
    void deliver(std::function<void()> call) {
        if (std::this_thread::get_id() == uiThread_)
            call();
        else
            queue_.post(std::move(call));
    }

    ProgressLogic& page_;
    UiQueue& queue_;
    const std::thread::id uiThread_;
};

ProgressLogic::ProgressLogic(WizardModel& model, MessageSink& messages, std::unique_ptr<BatchJob> job,
                             std::unique_ptr<UiQueue> queue, SaveSettings save)
    : PageLogic(model, messages), job_(std::move(job)), save_(std::move(save)), queue_(std::move(queue)) {
    relay_ = std::make_unique<Relay>(*this, *queue_);
}

ProgressLogic::~ProgressLogic() {
    // Only a wizard torn down during a run gets here with a live worker:
    // the engine stops after the document in hand.
    stopConfirmed_ = true;
    joinWorker();
    if (model_.settings.Observer == relay_.get()) model_.settings.Observer = nullptr;
}

void ProgressLogic::joinWorker() {
    if (worker_.joinable()) worker_.join();
}

std::u16string ProgressLogic::title() const { return mode() == Mode::Verify ? kVerifyTitle : kSignTitle; }

std::u16string ProgressLogic::subtitle() const { return mode() == Mode::Verify ? kVerifySubtitle : kSignSubtitle; }

void ProgressLogic::create() {
    created_ = true;
    mode_ = model_.mode;
    status_ = mode_ == Mode::Verify ? kVerifyingDocument : kSigningDocument;
    if (save_) save_(model_);
    // Set before prepare() so the engine's calls while preparing reach the page, inline on this
    // thread.
    model_.settings.Observer = relay_.get();
    // The PIN goes only into this local copy, and wipePin is bound to it until prepare() returns
    // or throws.
    batch::BatchSettings settings = model_.settings;
    settings.Pin = model_.pin;
    try {
        const pki::WipeOnExit<std::u16string> wipePin(settings.Pin);
        job_->prepare(mode_, settings);
    } catch (const batch::BatchError& e) {
        // A failed prepare ends the batch at once with no worker: nothing succeeded and the result
        // is the error's failure code.
        batchEnd(0, failureCode(e.code()));
        return;
    } catch (...) {
        batchEnd(0, kFail);
        return;
    }
    running_ = true;
    position_ = 0;
    changed();
    worker_ = std::thread([this, mode = mode_] {
        std::int32_t successful = 0;
        std::uint32_t result = kFail;
        try {
            result = job_->run(mode, successful);
        } catch (const batch::BatchError& e) {
            result = failureCode(e.code());
        } catch (...) {
            result = kFail;
        }
        // Reached after every outcome of run(), so the page gets its end once the queue delivers
        // it.
        relay_->end(successful, result);
    });
}

bool ProgressLogic::next() {
    // After a confirmed stop the page can be left with the cancelled result; otherwise only once
    // the batch has ended.
    if (stopConfirmed_.load()) {
        model_.runResult = kRunCancelled;
        return true;
    }
    return ended_;
}

void ProgressLogic::confirmStop() {
    // Ignored after the end or a second time; the last row shows the stopping text until the end
    // arrives.
    if (ended_ || stopping_) return;
    stopping_ = true;
    stopConfirmed_ = true;
    if (!rows_.empty()) rows_.back().result = kStopping;
    changed();
}

void ProgressLogic::started(std::int32_t total) {
    total_ = total;
    changed();
}

void ProgressLogic::logPathKnown(const std::u16string& path) { model_.logPath = path; }

void ProgressLogic::documentStarted(const std::u16string& fileName, std::int32_t index) {
    index_ = index;
    documentName_ = fileName;
    status_ = (mode_ == Mode::Verify ? kVerifyingDocument : kSigningDocument) + number(index) + kOf + number(total_);
    rows_.push_back(DocumentRow{fileName, kPending});
    changed();
}

void ProgressLogic::documentEnded(std::uint32_t code) {
    // The progress position moves to the index of the document just finished; any nonzero code
    // counts as a failure.
    position_ = index_;
    if (!rows_.empty()) rows_.back().result = code == 0 ? kSuccess : kFailure;
    changed();
}

void ProgressLogic::batchEnd(std::int32_t successful, std::uint32_t result) {
    // Runs after the worker posted the end, so the join waits only for its return; a failed
    // prepare leaves no thread.
    joinWorker();
    running_ = false;
    ended_ = true;
    stopping_ = false;
    model_.runResult = result;
    model_.successfulCount = successful;
    model_.totalCount = total_;
    // A confirmed stop wins over the result: even an error code ends as cancelled.
    if (stopConfirmed_.load()) {
        rows_.push_back(DocumentRow{kCancelledByUser, {}});
        documentName_.clear();
        status_ = kCancelledByUser;
        model_.runResult = kRunCancelled;
    } else if (static_cast<std::int32_t>(result) < 0) {
        status_ = kErrorPrefix + Zarvena::systemErrorText(result);
        documentName_ = kSeeDetails;
    } else {
        status_ = mode_ == Mode::Verify ? kVerifyDone : kSignDone;
        documentName_ = kPressNext;
    }
    changed();
}

}  // namespace zv::wizard
