/*
 * Checks PropertiesState, which derives from a properties request what the properties dialog
 * shows: the five texts by position, the time icon and text codes, whether the time stamp can be
 * shown, and whether a "Show" result opens a view, reports an error or does nothing. Each test
 * loops over a table of cases, with SCOPED_TRACE naming the current one.
 */
#include "ui/PropertiesState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv::ui {
namespace {

using Text = PropertiesState::Text;

TEST(PropertiesState, TextsFollowTheCoresOrderAndMissingOnesAreEmpty) {
    // `texts` is the request's input, and the five strings after it are the texts expected back.
    struct Case {
        std::vector<std::u16string> texts;
        std::u16string signer, date, location, contact, reason;
    };
    // The cases cover a full list, a short list whose missing texts come back empty, empty strings
    // that still hold their positions (so "Contact" in fourth place is the contact), an empty
    // list, and a sixth text that is ignored.
    const Case cases[] = {
        {{u"Иванов И. И.", u"2026.12.13 10:00:00 +03'00'", u"Москва", u"ivanov@example.ru", u"Согласовано"},
         u"Иванов И. И.",
         u"2026.12.13 10:00:00 +03'00'",
         u"Москва",
         u"ivanov@example.ru",
         u"Согласовано"},
        {{u"Signer", u"Date"}, u"Signer", u"Date", u"", u"", u""},
        {{u"", u"", u"", u"Contact"}, u"", u"", u"", u"Contact", u""},
        {{}, u"", u"", u"", u"", u""},
        {{u"a", u"b", u"c", u"d", u"e", u"extra"}, u"a", u"b", u"c", u"d", u"e"},
    };
    for (const Case& c : cases) {
        // Cases are told apart by their text count, which differs in every row.
        SCOPED_TRACE(std::to_string(c.texts.size()) + " texts");
        dialogs::PropertiesRequest request;
        request.texts = c.texts;
        const PropertiesState state(request);
        EXPECT_EQ(state.text(Text::Signer), c.signer);
        EXPECT_EQ(state.text(Text::Date), c.date);
        EXPECT_EQ(state.text(Text::Location), c.location);
        EXPECT_EQ(state.text(Text::Contact), c.contact);
        EXPECT_EQ(state.text(Text::Reason), c.reason);
    }
}

TEST(PropertiesState, ATimeStampChangesTheTimesIconTextAndButton) {
    struct Case {
        bool hasTimestamp;
        std::uint32_t icon;
        std::uint32_t text;
    };
    // Without a time stamp the icon is 120 and the text code 220; with one, 150 and 221. Only a
    // time stamp makes the time stamp showable.
    for (const Case& c : {Case{false, 120, 220}, Case{true, 150, 221}}) {
        SCOPED_TRACE(c.hasTimestamp ? "time stamp" : "signer's clock");
        dialogs::PropertiesRequest request;
        request.hasTimestamp = c.hasTimestamp;
        const PropertiesState state(request);
        EXPECT_EQ(state.timeIcon(), c.icon);
        EXPECT_EQ(state.timeTextCode(), c.text);
        EXPECT_EQ(state.canShowTimestamp(), c.hasTimestamp);
    }
}

TEST(PropertiesState, AShowButtonOpensTheViewOrReportsTheErrorOrDoesNothing) {
    using Show = PropertiesState::Show;
    struct Case {
        const char* name;
        dialogs::Shown<dialogs::CertificateView> shown;
        Show expected;
    };
    // A present view wins even when an error code is set. An error is reported only when the
    // message code is non-zero, so a system code with message code 0 counts as nothing.
    const Case cases[] = {
        {"view", {dialogs::CertificateView{}, {}}, Show::View},
        {"view wins over an error", {dialogs::CertificateView{}, {117, 0}}, Show::View},
        {"error", {std::nullopt, {117, 0}}, Show::Error},
        {"error with a system code", {std::nullopt, {131, 0x80090008}}, Show::Error},
        {"system error alone is no report", {std::nullopt, {0, 5}}, Show::Nothing},
        {"nothing", {}, Show::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PropertiesState::showFor(c.shown), c.expected);
    }
    // The time stamp's results go the same way.
    EXPECT_EQ(PropertiesState::showFor(dialogs::Shown<dialogs::TimestampView>{dialogs::TimestampView{}, {}}),
              Show::View);
    // The same rule holds for the time stamp results, so showFor handles both result types alike.
    EXPECT_EQ(PropertiesState::showFor(dialogs::Shown<dialogs::TimestampView>{std::nullopt, {131, 0}}), Show::Error);
}

}  // namespace
}  // namespace zv::ui
