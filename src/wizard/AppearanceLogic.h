#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "wizard/PageLogic.h"

namespace zv::wizard {

// Page 6: whether and how the signature is drawn in the document.
class AppearanceLogic : public PageLogic {
public:
    enum class Choice { None, Statutory, Template };
    // The page's edits.
    enum class Field { PageNumber, X, Y, Width, Height, Template, Logo };

    using PageLogic::PageLogic;

    PageId id() const override { return PageId::Appearance; }
    std::u16string title() const override { return u"Отображение подписи в документе"; }
    std::u16string subtitle() const override { return u"Укажите параметры отображения подписи в документе"; }

    // Reads the choice and every edit.
    void create() override;
    // Applies the layout rule to the choice the page holds.
    void activate() override;
    unsigned buttons() const override { return nextEnabled_ ? (BackButton | NextButton) : BackButton; }
    bool next() override;
    void back() override;

    // A click on one of the three choices, the selected one included.
    void choose(Choice choice);
    // Typing: the buttons wait for the next click on a choice or the next
    // activation.
    void setText(Field field, std::u16string text);

    Choice choice() const { return choice_; }
    const std::u16string& text(Field field) const { return texts_[static_cast<std::size_t>(field)]; }

    // The page-number and coordinates rows.
    bool placementShown() const { return choice_ != Choice::None; }
    // The template row and the logo row share one place.
    bool templateShown() const { return choice_ == Choice::Template; }
    bool logoShown() const { return choice_ == Choice::Statutory; }

    // A number edit read as C's atoi does: leading blanks, an optional sign,
    // the digits up to the first other character; 0 without digits. Clamped
    // to the 32-bit range.
    static std::int32_t readNumber(const std::u16string& text);

private:
    void applyLayout();
    void save();

    Choice choice_ = Choice::None;
    std::array<std::u16string, 7> texts_;
    bool nextEnabled_ = true;
};

}  // namespace zv::wizard
