// The plug-in's messages: alert notes with detail, and the script line that
// hands a text to the host-side script.

#include <gtest/gtest.h>

#include "PluginFixture.h"
#include "ZarvenaPDF/NoteChannels.h"
#include "host/automation/FormScriptContext.h"

namespace plugintest {
namespace {

class Notes : public PluginFixture {};

TEST_F(Notes, DetailFollowsTheTextOnlyWithASystemError) {
    const auto note = zv::plugin::MakeAlertNote(state, 110, text(110), true, 0x80090008);
    EXPECT_EQ(note.text(), u"Can't get a signature.\n\n---\n[0x80090008]\nInvalid algorithm specified.");
    ASSERT_TRUE(note.detail());
    EXPECT_EQ(note.text().substr(*note.detail()), u"Invalid algorithm specified.");
    EXPECT_EQ(note.iconKind(), 1);

    const auto plain = zv::plugin::MakeAlertNote(state, 110, text(110), true, 0);
    EXPECT_EQ(plain.text(), text(110));
    EXPECT_FALSE(plain.detail());
    EXPECT_EQ(zv::plugin::MakeAlertNote(state, 110, text(110), false, 5).text(), text(110));
    EXPECT_EQ(zv::plugin::MakeAlertNote(state, 5, u"", false, 0).iconKind(), 0);
}

TEST_F(Notes, AlertIsTitledWithTheProductName) {
    state.language = 1;
    zv::plugin::ShowAlertNote(state, zv::plugin::CAlertNote(u"Текст"));
    zv::plugin::ShowAlertNote(state, zv::plugin::CAlertNote(u""));
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].first, u"Зарвена PDF");
    EXPECT_EQ(host.alerts[0].second, u"Текст");
}

TEST_F(Notes, ScriptLineJoinsLinesAndCannotBeBrokenOutOf) {
    zv::plugin::SetScriptErrorInfo(state, zv::plugin::CAlertNote(u""));
    EXPECT_TRUE(host.scripts.empty());

    // Each text must come back exactly (without its line feeds) through the
    // host's form-script context, and set nothing else.
    const std::u16string texts[] = {
        u"Первая строка\nвторая строка",       u"He said \"stop\"; x = \"1",     u"C:\\path\\to\\file",
        u"quote ' and tab\t and return\r end", u"\"; ErrorInfo.Other = \"owned", u"bell \a control \x01",
    };
    for (const std::u16string& t : texts) {
        zv::plugin::SetScriptErrorInfo(state, zv::plugin::CAlertNote(t));
        zv::host::FormScriptContext context;
        ASSERT_TRUE(context.run(std::string_view(host.lastScript()))) << host.lastScript();
        std::u16string expected;
        for (char16_t c : t)
            if (c != u'\n') expected += c;
        EXPECT_EQ(context.value("ErrorInfo.Message"), expected);
        EXPECT_EQ(context.variables().size(), 1u);
    }
    EXPECT_EQ(zv::plugin::errorInfoLine(u"a\nb"), "ErrorInfo.Message = \"ab\";");
}

// The system error a note was made with reaches the script as a decimal
// ErrorInfo.Code next to the message, with or without the detail in the text.
TEST_F(Notes, SystemErrorReachesTheScriptAsADecimalCode) {
    struct Case {
        bool withDetail;
        std::uint32_t systemError;
        const char16_t* code;  // null: no ErrorInfo.Code
    };
    const Case cases[] = {
        {true, 0x8010006B, u"2148532331"},  // a wrong PIN: above INT32_MAX, must not turn negative
        {false, 0x8010006B, u"2148532331"},
        {true, 5, u"5"},
        {true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemError);
        const auto note = zv::plugin::MakeAlertNote(state, 110, text(110), c.withDetail, c.systemError);
        EXPECT_EQ(note.systemError(), c.systemError);
        host.scripts.clear();
        zv::plugin::SetScriptErrorInfo(state, note);
        zv::host::FormScriptContext context;
        for (const std::string& line : host.scripts) EXPECT_TRUE(context.run(std::string_view(line))) << line;
        EXPECT_TRUE(context.value("ErrorInfo.Message"));
        EXPECT_EQ(context.value("ErrorInfo.Code"), c.code ? std::optional<std::u16string>(c.code) : std::nullopt);
    }
    // A note without text says nothing, code or not.
    host.scripts.clear();
    zv::plugin::SetScriptErrorInfo(state, zv::plugin::CAlertNote(u"", std::nullopt, 5));
    EXPECT_TRUE(host.scripts.empty());
}

}  // namespace
}  // namespace plugintest
