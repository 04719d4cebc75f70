/*
 * Checks that languageFromLocale lets LC_ALL, then LC_MESSAGES, then LANG decide the language,
 * skipping unset or empty ones. It also checks that every TspText id has a non-empty English text
 * that differs from its Russian one.
 */
#include "ui/TspStrings.h"

#include <gtest/gtest.h>

namespace zv::ui {
namespace {

TEST(TspStrings, SystemLocaleChoosesTheTable) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        UiLanguage expected;
    };
    // The first non-empty variable decides alone, even when it names no Russian locale, as "C"
    // does. Only a lowercase "ru" start selects Russian, so "RU_RU" and "r" stay English.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, UiLanguage::English},
        {nullptr, nullptr, "ru_RU.UTF-8", UiLanguage::Russian},
        {nullptr, nullptr, "en_US.UTF-8", UiLanguage::English},
        {nullptr, "ru_RU.UTF-8", "en_US.UTF-8", UiLanguage::Russian},
        {"en_US.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", UiLanguage::English},
        {"ru_RU", "en_US", "en_US", UiLanguage::Russian},
        // An empty variable counts as unset.
        {"", "", "ru_UA.UTF-8", UiLanguage::Russian},
        {"", "C", "ru_RU.UTF-8", UiLanguage::English},
        {nullptr, nullptr, "RU_RU", UiLanguage::English},
        {nullptr, nullptr, "r", UiLanguage::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " +
                     (c.lang ? c.lang : "-"));
        EXPECT_EQ(languageFromLocale(c.lcAll, c.lcMessages, c.lang), c.expected);
    }
}

TEST(TspStrings, BothTablesHaveEveryText) {
    EXPECT_EQ(tspText(TspText::Caption, UiLanguage::English), u"Edit TSP...");
    EXPECT_EQ(tspText(TspText::Caption, UiLanguage::Russian), u"Изменить службу TSP...");
    EXPECT_EQ(tspText(TspText::ExamplePrefix, UiLanguage::English), u"For example: ");
    EXPECT_EQ(tspText(TspText::CannotCreate, UiLanguage::Russian),
              u"Не удалось создать диалог управления службами штампов времени");
    // Every id is listed, so a missing or untranslated entry fails here.
    for (const auto id : {TspText::Caption, TspText::Cancel, TspText::Select, TspText::Add, TspText::Delete,
                          TspText::ExamplePrefix, TspText::CannotCreate}) {
        SCOPED_TRACE(static_cast<int>(id));
        EXPECT_FALSE(tspText(id, UiLanguage::English).empty());
        EXPECT_NE(tspText(id, UiLanguage::English), tspText(id, UiLanguage::Russian));
    }
}

}  // namespace
}  // namespace zv::ui
