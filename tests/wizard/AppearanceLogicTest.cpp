/*
 * Tests the appearance page logic on a fixture whose model starts with a known page, placement,
 * logo path and template name. The tests check how the stored appearance type picks the choice and
 * the rows shown, and how creation writes the numbers as decimal text. They check that saving
 * through next() or back() writes the placement and only the chosen appearance's source, and when
 * Next is enabled. They also check that number text is read the way atoi reads it, clamped to the
 * 32-bit range.
 */
#include "wizard/AppearanceLogic.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

#include "PageLogicFixture.h"
#include "wizard/WizardModel.h"

namespace zv::wizard {
namespace {

using Choice = AppearanceLogic::Choice;
using Field = AppearanceLogic::Field;
using test::kBackNext;
using test::kBackOnly;

// The base fixture builds its logic before this constructor runs, so these values reach the page
// only when create() and activate() read them, as enter() does.
class AppearanceLogicTest : public test::PageLogicFixture<AppearanceLogic> {
protected:
    AppearanceLogicTest() {
        auto& s = model.settings;
        s.PageNumber = 3;
        s.CoordX = 10;
        s.CoordY = -20;
        s.AppearanceWidth = 100;
        s.AppearanceHeight = 50;
        s.LogoPath = u"/home/user/logo.jpg";
        s.AppearanceTemplate = u"Штамп";
    }
};

// Only the exact values 4 and 8 select an appearance: 0, 1, 2 and the sum 12 all read as None,
// with every optional row hidden.
TEST_F(AppearanceLogicTest, TheStoredTypeSelectsTheChoiceAndItsRows) {
    const struct {
        int type;
        Choice choice;
        bool placement;
        bool templateRow;
        bool logoRow;
    } cases[] = {
        {0, Choice::None, false, false, false},   {1, Choice::None, false, false, false},
        {2, Choice::None, false, false, false},   {4, Choice::Statutory, true, false, true},
        {8, Choice::Template, true, true, false}, {12, Choice::None, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        model.settings.AppearanceType = c.type;
        // A fresh page per case reads the type set just above; the fixture's own logic was created
        // with the previous settings.
        AppearanceLogic page(model, sink);
        page.create();
        page.activate();
        EXPECT_EQ(page.choice(), c.choice);
        EXPECT_EQ(page.placementShown(), c.placement);
        EXPECT_EQ(page.templateShown(), c.templateRow);
        EXPECT_EQ(page.logoShown(), c.logoRow);
        // Next stays enabled in every case, even for Template, because the fixture's template name
        // "Штамп" is not empty.
        EXPECT_EQ(page.buttons(), kBackNext);
    }
}

TEST_F(AppearanceLogicTest, CreationWritesTheNumbersInDecimal) {
    model.settings.CoordX = 150;
    // The smallest int32 checks that the full width and the sign come through, as "-2147483648".
    model.settings.AppearanceHeight = std::numeric_limits<std::int32_t>::min();
    enter();
    EXPECT_EQ(logic.text(Field::PageNumber), u"3");
    EXPECT_EQ(logic.text(Field::X), u"150");
    EXPECT_EQ(logic.text(Field::Y), u"-20");
    EXPECT_EQ(logic.text(Field::Width), u"100");
    EXPECT_EQ(logic.text(Field::Height), u"-2147483648");
    EXPECT_EQ(logic.text(Field::Template), u"Штамп");
    EXPECT_EQ(logic.text(Field::Logo), u"/home/user/logo.jpg");
}

// None saves type 2, not the 1 it was read from, and writes none of the placement or logo edits
// back.
TEST_F(AppearanceLogicTest, NoAppearanceSavesTwoAndKeepsThePlacement) {
    model.settings.AppearanceType = 1;
    enter();
    logic.setText(Field::X, u"999");
    logic.setText(Field::Logo, u"/other.jpg");
    EXPECT_TRUE(logic.next());
    EXPECT_EQ(model.settings.AppearanceType, 2);
    EXPECT_EQ(model.settings.CoordX, 10);
    EXPECT_EQ(model.settings.CoordY, -20);
    EXPECT_EQ(model.settings.PageNumber, 3);
    EXPECT_EQ(model.settings.AppearanceWidth, 100);
    EXPECT_EQ(model.settings.AppearanceHeight, 50);
    EXPECT_EQ(model.settings.LogoPath, u"/home/user/logo.jpg");
}

// back() saves too: the first half checks the model after back() and not after next().
TEST_F(AppearanceLogicTest, EachAppearanceSavesItsOwnSource) {
    enter();
    logic.choose(Choice::Statutory);
    logic.setText(Field::Logo, u"/new/logo.jpeg");
    logic.setText(Field::Template, u"ignored");
    // Leading zeros are dropped when saving: "00150" is stored as 150.
    logic.setText(Field::X, u"00150");
    logic.back();
    EXPECT_EQ(model.settings.AppearanceType, 4);
    EXPECT_EQ(model.settings.LogoPath, u"/new/logo.jpeg");
    EXPECT_EQ(model.settings.AppearanceTemplate, u"Штамп");
    EXPECT_EQ(model.settings.CoordX, 150);

    logic.choose(Choice::Template);
    logic.setText(Field::Template, u"Мой шаблон");
    logic.setText(Field::Logo, u"/ignored.jpg");
    // The leading space is skipped and reading stops at "-", so " 7-я" saves 7.
    logic.setText(Field::PageNumber, u" 7-я");
    EXPECT_TRUE(logic.next());
    EXPECT_EQ(model.settings.AppearanceType, 8);
    EXPECT_EQ(model.settings.AppearanceTemplate, u"Мой шаблон");
    EXPECT_EQ(model.settings.LogoPath, u"/new/logo.jpeg");
    EXPECT_EQ(model.settings.PageNumber, 7);
}

// Next is re-evaluated when a choice is clicked or the page is activated, not on every edit.
TEST_F(AppearanceLogicTest, NextFollowsTheEditsOnlyWhenAChoiceIsClicked) {
    model.settings.AppearanceType = 8;
    model.settings.AppearanceTemplate.clear();
    enter();
    EXPECT_EQ(logic.buttons(), kBackOnly);
    logic.setText(Field::Template, u"T");
    EXPECT_EQ(logic.buttons(), kBackOnly);
    // Clicking the already-selected Template re-checks the edits, so the template name "T" now
    // enables Next.
    logic.choose(Choice::Template);  // the selected one
    EXPECT_EQ(logic.buttons(), kBackNext);

    // Emptied while Next is enabled: it stays so, and the empty edit saves 0.
    logic.setText(Field::Y, u"");
    EXPECT_EQ(logic.buttons(), kBackNext);
    logic.next();
    EXPECT_EQ(model.settings.CoordY, 0);

    // Entering the page again applies the rule as well.
    logic.activate();
    // The Y edit is still empty from above, so activation leaves only Back.
    EXPECT_EQ(logic.buttons(), kBackOnly);
    logic.choose(Choice::None);
    // None needs no placement, so the empty Y does not block Next.
    EXPECT_EQ(logic.buttons(), kBackNext);
    logic.choose(Choice::Statutory);
    EXPECT_EQ(logic.buttons(), kBackOnly);
    logic.setText(Field::Y, u"5");
    logic.setText(Field::Template, u"");
    logic.activate();
    EXPECT_EQ(logic.buttons(), kBackNext);  // the template name matters only for a template
}

// Leading whitespace is skipped, and a sign counts only right before a digit. Reading stops at the
// first non-digit, and overflow clamps to INT32_MAX or INT32_MIN.
TEST_F(AppearanceLogicTest, NumbersReadLikeAtoi) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    const struct {
        std::u16string text;
        std::int32_t value;
    } cases[] = {
        {u"00150", 150},
        {u"", 0},
        {u"abc", 0},
        {u"  42px", 42},
        {u"\t\n12", 12},
        {u"-7", -7},
        {u"+8", 8},
        {u"- 5", 0},
        {u"--5", 0},
        {u"1 2", 1},
        {u"2147483647", max},
        {u"2147483648", max},
        {u"99999999999999999999", max},
        {u"-2147483648", min},
        {u"-99999999999", min},
        {u"١٢", 0},
    };
    // The case index is traced so that a failing row can be found in the table.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(AppearanceLogic::readNumber(cases[i].text), cases[i].value);
    }
}

}  // namespace
}  // namespace zv::wizard
