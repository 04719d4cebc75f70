#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "wizard/MessageSink.h"
#include "wizard/PageLogic.h"
#include "wizard/WizardModel.h"
#include "wizard/WizardTypes.h"

namespace zv::wizard {

// A page that runs a batch the user may stop with Cancel (the progress
// page). The flow asks it before the wizard closes.
class BatchStop {
public:
    virtual ~BatchStop() = default;
    virtual bool batchEnded() const = 0;
    virtual bool stopPending() const = 0;
    // The user confirmed the stop.
    virtual void confirmStop() = 0;
};

// Button captions of the sheet.
inline constexpr const char16_t* kBackCaption = u"< Назад";
inline constexpr const char16_t* kNextCaption = u"Далее >";
inline constexpr const char16_t* kFinishCaption = u"Готово";
inline constexpr const char16_t* kCancelCaption = u"Отмена";
inline constexpr const char16_t* kCloseCaption = u"Закрыть";
inline constexpr const char16_t* kStopQuestion = u"Остановить обработку документов?";

// Where Next and Back lead from a page in a mode; nullopt where the page
// has no such step (Next on the result page, Back on the welcome page).
std::optional<PageId> pageAfterNext(PageId page, Mode mode);
std::optional<PageId> pageAfterBack(PageId page, Mode mode);

// The wizard's page flow apart from any window: which page is shown, the
// creation and activation of pages, Next, Back, Finish and Cancel, and
// what the sheet's buttons show. The frame mirrors it.
class WizardFlow {
public:
    // `pages` holds the logic of every page, one per PageId; not owned.
    WizardFlow(WizardModel& model, MessageSink& messages, const std::vector<PageLogic*>& pages);

    // The pages in the order they are added to the sheet: the mode page
    // comes first when the welcome page is hidden.
    std::vector<PageId> order() const;
    // Shows the first page of order().
    void start();

    PageId current() const { return current_; }
    PageLogic& page(PageId id) const { return *pages_.at(id); }
    PageLogic& currentPage() const { return page(current_); }
    bool created(PageId id) const { return created_.count(id) != 0; }

    // The enabled buttons (Buttons bits) and the captions of the sheet now.
    unsigned buttons() const;
    bool cancelEnabled() const;
    std::u16string nextCaption() const;
    std::u16string cancelCaption() const;

    // Each answers whether the sheet moved to another page.
    bool next();
    bool back();
    // Finish: true when the wizard closes.
    bool finish();
    // Cancel (also the window's close): true when the wizard closes.
    bool cancel();

private:
    void show(PageId id);

    WizardModel& model_;
    MessageSink& messages_;
    std::map<PageId, PageLogic*> pages_;
    std::set<PageId> created_;
    PageId current_ = PageId::Welcome;
    bool started_ = false;
};

}  // namespace zv::wizard
