#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch/BatchObserver.h"
#include "wizard/BatchJob.h"
#include "wizard/PageLogic.h"
#include "wizard/WizardFlow.h"

namespace zv::wizard {

inline constexpr const char16_t* kSigningDocument = u"Выполняется подпись документа ";
inline constexpr const char16_t* kVerifyingDocument = u"Выполняется проверка документа ";
inline constexpr const char16_t* kOf = u" из ";
inline constexpr const char16_t* kPending = u"...";
inline constexpr const char16_t* kSuccess = u"Успех";
inline constexpr const char16_t* kFailure = u"Ошибка";
inline constexpr const char16_t* kStopping = u"Прерывание...";
inline constexpr const char16_t* kCancelledByUser = u"Действие было отменено пользователем";

// One row of the document list: the file name and its outcome.
struct DocumentRow {
    std::u16string name;
    std::u16string result;
    bool operator==(const DocumentRow&) const = default;
};

// Page 9: saves the settings, prepares the batch on this thread and runs it
// on one worker thread, showing each document as the engine reports it.
// The engine's observer calls from the worker reach the page through the
// queue, on the user interface thread, as does the end of the batch.
// An error the engine raises while preparing or running ends the batch
// like a failed run: the result page shows it.
class ProgressLogic : public PageLogic, public BatchStop {
public:
    using SaveSettings = std::function<void(const WizardModel&)>;

    ProgressLogic(WizardModel& model, MessageSink& messages, std::unique_ptr<BatchJob> job,
                  std::unique_ptr<UiQueue> queue, SaveSettings save);
    // Stops a batch still running and waits for its thread.
    ~ProgressLogic() override;

    PageId id() const override { return PageId::Progress; }
    std::u16string title() const override;
    std::u16string subtitle() const override;
    void create() override;
    unsigned buttons() const override { return ended_ ? NextButton : NoButtons; }
    bool next() override;

    bool batchEnded() const override { return ended_; }
    bool stopPending() const override { return stopping_; }
    void confirmStop() override;

    // What the view shows.
    const std::u16string& status() const { return status_; }
    // The kept-hidden document name control.
    const std::u16string& documentName() const { return documentName_; }
    const std::vector<DocumentRow>& rows() const { return rows_; }
    bool created() const { return created_; }
    bool running() const { return running_; }
    std::int32_t total() const { return total_; }
    std::int32_t position() const { return position_; }

    // The view's hook: the page's state changed (on the user interface thread).
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // The observer's effects, on the user interface thread.
    void started(std::int32_t total);
    void logPathKnown(const std::u16string& path);
    void documentStarted(const std::u16string& fileName, std::int32_t index);
    void documentEnded(std::uint32_t code);
    void batchEnd(std::int32_t successful, std::uint32_t result);

private:
    class Relay;

    Mode mode() const { return created_ ? mode_ : model_.mode; }
    void changed() {
        if (changed_) changed_();
    }
    void joinWorker();

    std::unique_ptr<BatchJob> job_;
    SaveSettings save_;
    std::unique_ptr<Relay> relay_;
    std::function<void()> changed_;

    bool created_ = false;
    Mode mode_ = Mode::Sign;
    std::u16string status_;
    std::u16string documentName_;
    std::vector<DocumentRow> rows_;
    std::int32_t total_ = 0;
    std::int32_t index_ = 0;
    std::int32_t position_ = 0;
    bool running_ = false;
    bool ended_ = false;
    bool stopping_ = false;
    // Written here, read by the worker's OnResult.
    std::atomic<bool> stopConfirmed_{false};
    std::thread worker_;
    // Last: it goes first, with the calls still queued for this page.
    std::unique_ptr<UiQueue> queue_;
};

}  // namespace zv::wizard
