/*
 * Implements the wizard's page navigation without any widgets. Two transition functions map a page
 * and the chosen mode to the page reached by Next or Back. In Verify mode, Folders leads to
 * Requirements and then Progress; in any other mode it leads through Certificate, Format,
 * Appearance and Reason. WizardFlow keeps the current page. It creates each page's logic on first
 * display, activates it on every display, and sends button presses through that logic before
 * moving.
 */
#include "wizard/WizardFlow.h"

#include <stdexcept>

namespace zv::wizard {

std::optional<PageId> pageAfterNext(PageId page, Mode mode) {
    switch (page) {
        case PageId::Welcome:
            return PageId::SignOrVerify;
        case PageId::SignOrVerify:
            return PageId::Folders;
        case PageId::Folders:
            // Only this step depends on the mode. For example, with Mode::Verify the path is
            // Folders, Requirements, Progress, skipping the four signing pages.
            return mode == Mode::Verify ? PageId::Requirements : PageId::Certificate;
        case PageId::Certificate:
            return PageId::Format;
        case PageId::Format:
            return PageId::Appearance;
        case PageId::Appearance:
            return PageId::Reason;
        case PageId::Reason:
            return PageId::Progress;
        case PageId::Requirements:
            return PageId::Progress;
        case PageId::Progress:
            return PageId::Finish;
        case PageId::Finish:
            return std::nullopt;
    }
    // Reached only for a value outside the enum's named cases.
    return std::nullopt;
}

std::optional<PageId> pageAfterBack(PageId page, Mode mode) {
    switch (page) {
        case PageId::Welcome:
            return std::nullopt;
        case PageId::SignOrVerify:
            return PageId::Welcome;
        case PageId::Folders:
            return PageId::SignOrVerify;
        case PageId::Certificate:
            return PageId::Folders;
        case PageId::Format:
            return PageId::Certificate;
        case PageId::Appearance:
            return PageId::Format;
        case PageId::Reason:
            return PageId::Appearance;
        case PageId::Requirements:
            return PageId::Folders;
        case PageId::Progress:
            // Mirrors the Next branch so Back retraces the path taken: Verify returns to
            // Requirements, any other mode to Reason.
            return mode == Mode::Verify ? PageId::Requirements : PageId::Reason;
        // The batch ran: there is no way back.
        case PageId::Finish:
            return std::nullopt;
    }
    return std::nullopt;
}

WizardFlow::WizardFlow(WizardModel& model, MessageSink& messages, const std::vector<PageLogic*>& pages)
    : model_(model), messages_(messages) {
    // A later page with the same id replaces an earlier one in the map.
    for (PageLogic* page : pages) pages_[page->id()] = page;
    // Every id from Welcome to Finish must be present, since page() uses map::at and would
    // otherwise throw later.
    for (int id = static_cast<int>(PageId::Welcome); id <= static_cast<int>(PageId::Finish); ++id)
        if (pages_.count(static_cast<PageId>(id)) == 0) throw std::invalid_argument("the wizard lacks a page");
}

std::vector<PageId> WizardFlow::order() const {
    std::vector<PageId> pages;
    for (int id = static_cast<int>(PageId::Welcome); id <= static_cast<int>(PageId::Finish); ++id)
        pages.push_back(static_cast<PageId>(id));
    // Welcome and SignOrVerify are the first two ids, so the swap gives SignOrVerify, Welcome,
    // Folders and so on.
    if (model_.hideStartPage) std::swap(pages[0], pages[1]);
    return pages;
}

void WizardFlow::start() {
    // A second call would activate the first page again; the flag makes it do nothing.
    if (started_) return;
    started_ = true;
    show(order().front());
}

void WizardFlow::show(PageId id) {
    current_ = id;
    PageLogic& page = currentPage();
    // insert().second is true only the first time an id is shown. So create() runs once per page,
    // while activate() runs on every visit, including returns by Back.
    if (created_.insert(id).second) page.create();
    page.activate();
}

unsigned WizardFlow::buttons() const { return currentPage().buttons(); }

bool WizardFlow::cancelEnabled() const { return current_ != PageId::Finish; }

std::u16string WizardFlow::nextCaption() const {
    std::u16string caption = currentPage().nextCaption();
    return caption.empty() ? std::u16string(kNextCaption) : caption;
}

std::u16string WizardFlow::cancelCaption() const { return current_ == PageId::Finish ? kCloseCaption : kCancelCaption; }

bool WizardFlow::next() {
    // A disabled Next refuses the step even when called directly rather than from the button.
    if ((buttons() & NextButton) == 0) return false;
    if (!currentPage().next()) return false;
    // Read after next(): the mode page sets the mode there.
    const std::optional<PageId> target = pageAfterNext(current_, model_.mode);
    if (!target) return false;
    show(*target);
    return true;
}

bool WizardFlow::back() {
    if ((buttons() & BackButton) == 0) return false;
    // The target is found before the page's back() runs, so pages with no way back are left
    // untouched.
    const std::optional<PageId> target = pageAfterBack(current_, model_.mode);
    if (!target) return false;
    currentPage().back();
    show(*target);
    return true;
}

// Finish uses the page's next() as its confirmation, and no page change follows.
bool WizardFlow::finish() { return (buttons() & FinishButton) != 0 && currentPage().next(); }

bool WizardFlow::cancel() {
    if (current_ == PageId::Finish) return true;
    // Only a page implementing BatchStop can hold the wizard open; on any other page Cancel closes
    // at once.
    auto* batch = dynamic_cast<BatchStop*>(&currentPage());
    if (batch == nullptr || batch->batchEnded()) return true;
    // A stop already asked for is not asked again, and the wizard stays open.
    if (batch->stopPending()) return false;
    // False is returned even after the user confirms. A later cancel closes only once the page
    // reports batchEnded.
    if (messages_.ask(Message{Message::Icon::Warning, kStopQuestion})) batch->confirmStop();
    return false;
}

}  // namespace zv::wizard
