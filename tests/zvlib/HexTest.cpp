/*
 * Checks hex encoding to narrow and UTF-16 text in either letter case, conversion of single
 * digits, and decoding that gives nullopt for any invalid input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zvlib/Hex.h"

using zv::HexCase;

TEST(Hex, EncodesEveryByteAsTwoDigits) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        HexCase letters;
        std::string text;
    };
    const Case cases[] = {
        {{}, HexCase::Upper, ""},
        {{0x00}, HexCase::Upper, "00"},
        {{0x0F, 0xF0}, HexCase::Upper, "0FF0"},
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, HexCase::Upper, "0123456789ABCDEF"},
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, HexCase::Lower, "0123456789abcdef"},
        {{0xFF, 0x00, 0x7F, 0x80}, HexCase::Lower, "ff007f80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zv::toHex(c.bytes, c.letters), c.text);
        // The UTF-16 form must hold the same ASCII digits, one unit per character.
        EXPECT_EQ(zv::toHex16(c.bytes, c.letters), std::u16string(c.text.begin(), c.text.end())) << c.text;
    }
    EXPECT_EQ(zv::hexDigit(0x3A), 'A');  // only the low four bits count
    EXPECT_EQ(zv::hexDigit(0xC, HexCase::Lower), 'c');
}

TEST(Hex, DecodesDigitsOfEitherCaseOnly) {
    struct Case {
        std::string text;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    // Empty text decodes to an empty vector, not to nullopt.
    const Case cases[] = {
        {"", std::vector<std::uint8_t>{}},
        {"00ff", std::vector<std::uint8_t>{0x00, 0xFF}},
        {"aBcD", std::vector<std::uint8_t>{0xAB, 0xCD}},
        {"0123456789ABCDEF", std::vector<std::uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        {"abc", std::nullopt},  // odd count
        {"0g", std::nullopt},   // not a digit
        {"0 ", std::nullopt},
        {"\xC3\xA9", std::nullopt},  // bytes above 0x7F are not digits either
    };
    for (const Case& c : cases) EXPECT_EQ(zv::fromHex(c.text), c.bytes) << c.text;
    // Each character sits right next to a range of ASCII digits or letters, or is a digit outside
    // ASCII; every one must map to -1.
    for (const char32_t c : {U'/', U':', U'@', U'G', U'`', U'g', U'\u0661', U'\uFF10'})
        EXPECT_EQ(zv::hexDigitValue(c), -1);
}
