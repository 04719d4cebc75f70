/*
 * Checks conversions between UTF-16, UTF-8 and the single-byte code page 1251, the handling of
 * unmappable and invalid input, and that the secret variant produces the same bytes as the
 * ordinary one.
 */
#include <gtest/gtest.h>

#include "zvlib/TextCodec.h"

using namespace Zarvena::text;

TEST(TextCodec, RoundTripsCyrillicThroughEveryEncoding) {
    const std::u16string text = u"Подпись №63 «ГОСТ»";
    EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
    const std::string cp = utf16ToCp1251(text);
    // Every character in this text maps to exactly one byte.
    EXPECT_EQ(cp.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(cp[0]), 0xCFu);  // 'П'
    EXPECT_EQ(cp1251ToUtf16(cp), text);
}

TEST(TextCodec, UnmappableAndInvalidInput) {
    EXPECT_EQ(utf16ToCp1251(u"a\u4E2Db"), "a?b");
    EXPECT_FALSE(utf8ToUtf16Strict("a\xFF"));
    // The literal is split so that b is not read as part of the \xFF escape. The lenient decoder
    // puts U+FFFD in place of the bad byte, where the strict one fails.
    EXPECT_EQ(utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    // A lone surrogate is not dropped silently.
    EXPECT_EQ(utf16ToUtf8(std::u16string{u'x', char16_t(0xD800), u'y'}), "x\xEF\xBF\xBDy");
}

TEST(TextCodec, SecretConversionMatchesTheOrdinaryOne) {
    for (const std::u16string& text :
         {std::u16string(u"1234"), std::u16string(u"Пароль-№1"), std::u16string(u"a\u4E2Db"), std::u16string()})
        EXPECT_EQ(utf16ToCp1251Secret(text), utf16ToCp1251(text));
}
