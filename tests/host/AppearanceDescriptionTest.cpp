// The JSON appearance description of ZVSign: read strictly, and every
// malformed text is an error with a message.

#include <gtest/gtest.h>

#include "host/HostError.h"
#include "host/appearance/AppearanceDescription.h"

namespace {

using zv::host::AppearanceDescription;

// Both batch templates are read: pageNumber arrives as a JSON string and must come out as the
// integer pageIndex, and coords as four numbers in the order given.
TEST(AppearanceDescription, ReadsBothBatchTemplates) {
    auto stamp = AppearanceDescription::parse(
        R"({"pageNumber": "0","coords" : [100,200,300,100],"customAppearance": { "appearanceType" : 4,"logoFile" : "C:\\logo.jpg" }})");
    EXPECT_EQ(stamp.pageIndex, 0);
    EXPECT_EQ(stamp.coords, (std::array<double, 4>{100, 200, 300, 100}));
    ASSERT_NE(stamp.customAppearance, nullptr);
    EXPECT_EQ(stamp.customAppearance->getInt("appearanceType"), 4);
    // The JSON escape `\\` in the raw string reaches the dictionary as a single backslash, and
    // text values come back as UTF-16.
    EXPECT_EQ(stamp.customAppearance->getText("logoFile"), u"C:\\logo.jpg");
    // With no appearanceFilter key the field tests false, which tells an absent filter apart from
    // a named one.
    EXPECT_FALSE(stamp.appearanceFilter);

    auto named = AppearanceDescription::parse(
        R"({"pageNumber": "2","coords" : [1,2,3,4],"appearanceFilter" : "Мой шаблон","customAppearance": { "appearanceType" : 8 }})");
    EXPECT_EQ(named.pageIndex, 2);
    // A non-ASCII filter name is kept exactly as the narrow source string is written.
    EXPECT_EQ(named.appearanceFilter, "Мой шаблон");
    EXPECT_EQ(named.customAppearance->getInt("appearanceType"), 8);
}

TEST(AppearanceDescription, ArraysAndNestedObjectsBecomeDictionaries) {
    auto d = AppearanceDescription::parse(
        R"({"pageNumber": "0","coords": [0,0,0,0],"customAppearance": {"appearanceType": 16, "font": "Arial",
            "textFields": [{"type": "CN", "coords": [10, 50, 190, 30], "fontSize": 9.5}]}})");
    // Nested JSON arrays and objects both become dictionaries, and array items are keyed by their
    // decimal index, so textFields[0] is getDict("0") and coords[2] is getInt("2").
    const ZvDict_* fields = d.customAppearance->getDict("textFields");
    ASSERT_NE(fields, nullptr);
    const ZvDict_* first = fields->getDict("0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getText("type"), u"CN");
    EXPECT_EQ(first->getDict("coords")->getInt("2"), 190);
    EXPECT_EQ(first->getInt("fontSize"), 9);  // a number truncates when read as an integer
}

TEST(AppearanceDescription, MalformedTextsAreErrors) {
    // 5000 levels of nesting must be refused with the same error as any other malformed text.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    // The cases cover these inputs: empty input, truncation, a non-object root, a trailing comma,
    // three or five coords, a string coord, a non-numeric page, each required key missing,
    // trailing text, a non-object customAppearance, an invalid escape, a number beyond double
    // range and deep nesting.
    const std::string cases[] = {
        "",
        "{",
        "[]",
        R"({"pageNumber": "0","coords": [1,2,3,4],})",
        R"({"pageNumber": "0","coords": [1,2,3]})",
        R"({"pageNumber": "0","coords": [1,2,3,4,5]})",
        R"({"pageNumber": "x","coords": [1,2,3,4]})",
        R"({"coords": [1,2,3,4]})",
        R"({"pageNumber": "0"})",
        R"({"pageNumber": "0","coords": [1,2,"3",4]})",
        R"({"pageNumber": "0","coords": [1,2,3,4]} trailing)",
        R"({"pageNumber": "0","coords": [1,2,3,4],"customAppearance": 4})",
        R"({"pageNumber": "0","coords": [1,2,3,4],"logoFile": "C:\logo.jpg"})",  // an unescaped backslash
        R"({"pageNumber": "0","coords": [1e999,2,3,4]})",
        "{\"pageNumber\": \"0\",\"coords\": [1,2,3,4],\"customAppearance\": {\"x\": " + deep + "}}",
    };
    // Each case must throw HostError with a message that names the appearance description.
    // Returning normally fails through ADD_FAILURE, and any other exception escapes and fails the
    // test.
    for (const std::string& text : cases) {
        try {
            AppearanceDescription::parse(text);
            // The first 80 characters keep the 10000-bracket case out of the failure message.
            ADD_FAILURE() << "accepted: " << text.substr(0, 80);
        } catch (const zv::host::HostError& e) {
            EXPECT_NE(std::string(e.what()).find("appearance description"), std::string::npos);
        }
    }
}

}  // namespace
