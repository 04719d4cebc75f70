// The form-script context takes one assignment of a string literal and
// nothing else.

#include <gtest/gtest.h>

#include "host/automation/FormScriptContext.h"

namespace {

using zv::host::FormScriptContext;

TEST(FormScript, AcceptsOneAssignmentWithJavaScriptEscapes) {
    struct Case {
        const char* line;
        const char* name;
        std::u16string value;
    } cases[] = {
        {"ErrorInfo.Message = \"text\";", "ErrorInfo.Message", u"text"},
        {"  VerifiedCadesType='5' ; ", "VerifiedCadesType", u"5"},
        {"a . b . c = \"x\";", "a.b.c", u"x"},
        {"$_x1 = \"\\\"q\\\" \\'s\\' \\\\\";", "$_x1", u"\"q\" 's' \\"},
        {"v = \"\\n\\r\\t\\b\\f\\v\\0\";", "v", std::u16string(u"\n\r\t\b\f\v") + char16_t(0)},
        {"v = \"\\x41\\u0416\\u{1F600}\";", "v", u"A\u0416\U0001F600"},
        {"v = \"a\\\nb\";", "v", u"ab"},
        {"v = \"\\q\";", "v", u"q"},
        {"v = \"\xC4\xCE\xCA\";", "v", u"ДОК"},  // Windows-1251 bytes
    };
    for (const Case& c : cases) {
        FormScriptContext context;
        EXPECT_TRUE(context.run(std::string_view(c.line))) << c.line;
        EXPECT_EQ(context.value(c.name), c.value) << c.line;
    }
}

// One context first takes a good assignment of x, then every line below; each rejected line must
// return false, leave x at "kept", add no variable and raise rejectedCount by exactly one, so the
// count ends equal to the number of lines.
TEST(FormScript, RejectsEverythingElseAndKeepsTheOldValues) {
    const char* lines[] = {
        "",
        "x = \"a\"",              // no semicolon
        "x = \"a\"; y = \"b\";",  // a second statement smuggled in
        "x = \"a\" + \"b\";",
        "x = 'a\";",
        "x = \"unterminated;",
        "x = \"line\nbreak\";",
        "x = a;",
        "x = 1;",
        "1x = \"a\";",
        "x. = \"a\";",
        "x[0] = \"a\";",
        "app.alert(\"hi\");",
        "x = \"\\1\";",
        "x = \"\\01\";",
        "x = \"\\xZZ\";",
        "x = \"\\u12\";",
        "x = \"\\u{110000}\";",
        "x = \"\\u{}\";",
    };
    FormScriptContext context;
    ASSERT_TRUE(context.run(std::string_view("x = \"kept\";")));
    // The lines share the context in order, so a line that slipped through would change x or the
    // variable count and fail the checks after the loop.
    for (const char* line : lines) EXPECT_FALSE(context.run(std::string_view(line))) << line;
    EXPECT_EQ(context.value("x"), u"kept");
    EXPECT_EQ(context.variables().size(), 1u);
    EXPECT_EQ(context.rejectedCount(), static_cast<int>(std::size(lines)));
}

}  // namespace
