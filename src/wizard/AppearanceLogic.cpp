/*
 * Holds page 6's state between the model and the widgets. create() reads AppearanceType from
 * model_.settings (4 gives Statutory, 8 gives Template, any other value None) and turns the seven
 * fields into text. choose() and activate() work out whether Next is enabled, setText() only
 * stores the text, and next() or back() write everything back through save().
 */
#include "wizard/AppearanceLogic.h"

#include <limits>
#include <string>
#include <utility>

namespace zv::wizard {
namespace {

// std::to_string gives only ASCII digits and a minus sign, so widening each char gives the same
// text in UTF-16.
std::u16string decimal(std::int32_t value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

// The blanks are the space and '\t' through '\r' (tab, newline, vertical tab, form feed, carriage
// return).
bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

void AppearanceLogic::create() {
    const auto& s = model_.settings;
    choice_ = s.AppearanceType == 4 ? Choice::Statutory : s.AppearanceType == 8 ? Choice::Template : Choice::None;
    texts_ = {decimal(s.PageNumber),       decimal(s.CoordX),    decimal(s.CoordY), decimal(s.AppearanceWidth),
              decimal(s.AppearanceHeight), s.AppearanceTemplate, s.LogoPath};
}

void AppearanceLogic::activate() { applyLayout(); }

void AppearanceLogic::choose(Choice choice) {
    choice_ = choice;
    applyLayout();
}

void AppearanceLogic::setText(Field field, std::u16string text) {
    texts_[static_cast<std::size_t>(field)] = std::move(text);
}

// The buttons are worked out only here: typing leaves them as they were.
void AppearanceLogic::applyLayout() {
    if (choice_ == Choice::None) {
        nextEnabled_ = true;
        return;
    }
    bool filled = true;
    // All five placement edits must be non-empty, plus the template name in Template mode. The
    // logo path is never required.
    for (const Field field : {Field::PageNumber, Field::X, Field::Y, Field::Width, Field::Height})
        filled = filled && !text(field).empty();
    if (choice_ == Choice::Template) filled = filled && !text(Field::Template).empty();
    nextEnabled_ = filled;
}

// For "  -12abc" the blanks are skipped, the sign is read and the digits give 12, so the result is
// -12. limit is 2147483648, and digits stop adding once value reaches it. "99999999999" therefore
// stays at limit and returns 2147483647, while "-99999999999" returns -2147483648.
std::int32_t AppearanceLogic::readNumber(const std::u16string& text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Past the 32-bit range the value stays at its limit.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (value < limit) value = value * 10 + (text[i] - u'0');
    if (value > limit) value = limit;
    // -limit is exactly the smallest 32-bit value, so negation never overflows the cast.
    if (negative) return static_cast<std::int32_t>(-value);
    return value >= limit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
}

bool AppearanceLogic::next() {
    save();
    return true;
}

void AppearanceLogic::back() { save(); }

void AppearanceLogic::save() {
    auto& s = model_.settings;
    switch (choice_) {
        case Choice::None:
            // The placement keeps its values.
            s.AppearanceType = 2;
            return;
        case Choice::Statutory:
            s.AppearanceType = 4;
            // Only the field of the chosen kind is written, so the other kind's stored path or
            // template name stays as it was.
            s.LogoPath = text(Field::Logo);
            break;
        case Choice::Template:
            s.AppearanceType = 8;
            s.AppearanceTemplate = text(Field::Template);
            break;
    }
    // These run for Statutory and Template only, because None returns above.
    s.PageNumber = readNumber(text(Field::PageNumber));
    s.CoordX = readNumber(text(Field::X));
    s.CoordY = readNumber(text(Field::Y));
    s.AppearanceWidth = readNumber(text(Field::Width));
    s.AppearanceHeight = readNumber(text(Field::Height));
}

}  // namespace zv::wizard
