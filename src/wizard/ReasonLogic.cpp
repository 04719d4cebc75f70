/*
 * Page 7 logic: create copies the reason, location and contact from the wizard settings into local
 * fields. The setters edit only those copies, and both next and back write them back through save,
 * so edits survive leaving the page in either direction. offeredReasons builds the drop-down's
 * list once and sorts it.
 */
#include "wizard/ReasonLogic.h"

#include <algorithm>

namespace zv::wizard {

const std::vector<std::u16string>& ReasonLogic::offeredReasons() {
    // A function-local static, built on first call and shared by every caller afterwards.
    static const std::vector<std::u16string> reasons = [] {
        std::vector<std::u16string> list{
            u"Подпись документа",
            u"Я - автор этого документа",
            u"Я проверил этот документ",
            u"Я одобряю этот документ",
            u"Я подтверждаю точность и целостность этого документа",
            u"Я согласен с условиями подписания этого документа",
            u"Я согласен с выделенными пунктами настоящего документа",
        };
        // Every letter here is in the basic Cyrillic block, where code order is
        // alphabetical order.
        std::sort(list.begin(), list.end());
        return list;
    }();
    return reasons;
}

void ReasonLogic::create() {
    const auto& s = model_.settings;
    reason_ = s.Reason;
    location_ = s.Location;
    contact_ = s.Contact;
}

// Never refuses: any text, including empty, is accepted.
bool ReasonLogic::next() {
    save();
    return true;
}

void ReasonLogic::back() { save(); }

// Writes the three edited fields back into the shared settings.
void ReasonLogic::save() {
    auto& s = model_.settings;
    s.Reason = reason_;
    s.Location = location_;
    s.Contact = contact_;
}

}  // namespace zv::wizard
