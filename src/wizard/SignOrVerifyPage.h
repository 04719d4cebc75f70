/*
 * Declares the logic of the sign-or-verify page. The choice is an optional Mode that stays empty
 * until create or choose sets it, and Next is offered only once it holds a value. The choice
 * reaches the wizard model only when next or back calls store.
 */
#pragma once

#include <optional>

#include "wizard/PageLogic.h"

namespace zv::wizard {

// The choice between signing and verifying the folder's documents.
class SignOrVerifyLogic : public PageLogic {
public:
    using PageLogic::PageLogic;

    PageId id() const override { return PageId::SignOrVerify; }
    std::u16string title() const override { return u"Выбор действия с пакетом документов"; }
    std::u16string subtitle() const override {
        return u"Укажите, какое действие с пакетом документов требуется выполнить";
    }
    // A new page starts on signing.
    void create() override { choice_ = Mode::Sign; }
    // Normally both buttons appear, since create sets a choice; Back alone appears only while
    // choice_ is empty.
    unsigned buttons() const override { return choice_ ? (BackButton | NextButton) : BackButton; }
    bool next() override;
    void back() override;

    std::optional<Mode> choice() const { return choice_; }
    void choose(Mode mode) { choice_ = mode; }

private:
    void store();

    // Empty until create or choose.
    std::optional<Mode> choice_;
};

}  // namespace zv::wizard
