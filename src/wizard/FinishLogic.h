#pragma once

#include <functional>
#include <string>

#include "wizard/PageLogic.h"

namespace zv::wizard {

inline constexpr const char16_t* kFinishTitle = u"Работа с документами завершена";
inline constexpr const char16_t* kWizardSucceeded = u"Работа мастера успешно завершена.";
inline constexpr const char16_t* kWizardFailed = u"В процессе работы мастера произошла ошибка.";

// Page 10: the outcome of the batch as a summary, and the log and the
// signed documents opened on request.
class FinishLogic : public PageLogic {
public:
    // Opens a file or a folder with the desktop's program for it.
    using Opener = std::function<void(const std::u16string& path)>;

    FinishLogic(WizardModel& model, MessageSink& messages, Opener opener)
        : PageLogic(model, messages), opener_(std::move(opener)) {}

    PageId id() const override { return PageId::Finish; }
    bool isCover() const override { return true; }
    void activate() override;
    unsigned buttons() const override { return FinishButton; }

    // The run did not end with a negative code (a positive one counts as
    // success).
    bool succeeded() const { return succeeded_; }
    // The hidden status line.
    const std::u16string& statusText() const { return status_; }
    const std::u16string& summary() const { return summary_; }

    // "Открыть журнал": the batch's log.
    void openLog() const;
    // "Открыть подписанные документы": the sign mode's output folder, in
    // either mode.
    void openSignedDocuments() const;

private:
    Opener opener_;
    bool succeeded_ = false;
    std::u16string status_;
    std::u16string summary_;
};

}  // namespace zv::wizard
