/*
 * Checks that CDateTime parses GeneralizedTime text with up to six fraction digits, rejects
 * malformed forms, and converts UTC to the zone named by TZ.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "zvlib/CDateTime.h"

using Zarvena::CDateTime;

TEST(CDateTime, ParsesGeneralizedTimeWithFractions) {
    auto t = CDateTime::fromGeneralizedTime("20261212101530.123456Z");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->microseconds(), 123456u);
    EXPECT_EQ(t->getGeneralizedTimeTrimMicroseconds(), "20261212101530Z");
}

TEST(CDateTime, RejectsMalformedTexts) {
    // Rejected in turn: empty text, thirteen digits, no Z, a letter among the digits, month 13, a
    // dot with no digits, and seven fraction digits.
    for (const char* bad : {"", "2026121210153Z", "20261212101530", "2026121210153xZ", "20261312101530Z",
                            "20261212101530.Z", "20261212101530.1234567Z"})
        EXPECT_FALSE(CDateTime::fromGeneralizedTime(bad)) << bad;
}

TEST(CDateTime, UtcToLocalFollowsTheZone) {
    setenv("TZ", "Europe/Moscow", 1);
    tzset();
    auto t = CDateTime::fromGeneralizedTime("20261212210000Z");
    ASSERT_TRUE(t);
    // A three-hour shift carries 21:00 UTC across midnight into the next day, and the local form
    // has no Z.
    EXPECT_EQ(t->utcToLocal().getGeneralizedTimeTrimMicroseconds(), "20261213000000");
    // Clearing TZ and calling tzset again keeps later tests from running in this zone.
    unsetenv("TZ");
    tzset();
}
