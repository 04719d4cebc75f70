// Console texts reach a terminal in its own character set.

#include <gtest/gtest.h>

#include <sstream>

#include "util/Console.h"
#include "util/ConsoleEncoder.h"
#include "util/ExitStatus.h"

namespace {

// Names of UTF-8 or of the C locale's ASCII leave text as it is; other sets convert, with Ё as a
// single byte in CP866.
TEST(ConsoleEncoder, ConvertsToTheLocalesCharacterSet) {
    EXPECT_TRUE(zv::util::ConsoleEncoder("UTF-8").passesThrough());
    EXPECT_TRUE(zv::util::ConsoleEncoder("ANSI_X3.4-1968").passesThrough());  // C locale: says nothing
    EXPECT_EQ(zv::util::ConsoleEncoder("KOI8-R").encode("Документ подписан."),
              "\xE4\xCF\xCB\xD5\xCD\xC5\xCE\xD4 \xD0\xCF\xC4\xD0\xC9\xD3\xC1\xCE.");
    EXPECT_EQ(zv::util::ConsoleEncoder("CP866").encode("Ё"), "\xF0");
    // A character the set lacks does not cut the rest.
    EXPECT_EQ(zv::util::ConsoleEncoder("KOI8-R")
                  .encode("a\xE2\x98\x83"
                          "b")
                  .back(),
              'b');
}

// The first flush emits only the whole Д; the lone first byte of о stays held until its second
// byte arrives, and the next flush emits the converted о.
TEST(Console, ConvertsWholeCharactersAtEachFlush) {
    std::ostringstream out, err;
    {
        zv::util::Console console(out, err, zv::util::ConsoleEncoder("KOI8-R"));
        console.out() << "Д"
                      << "\xD0";  // a character cut in two by the writes
        console.out().flush();
        EXPECT_EQ(out.str(), "\xE4");
        console.out() << "\xBE" << std::flush;  // "о"
        EXPECT_EQ(out.str(), "\xE4\xCF");
        console.err() << "Ошибка\n";
        EXPECT_EQ(err.str(), "\xEF\xDB\xC9\xC2\xCB\xC1\n") << "the error stream is not held back";
    }
    // With a UTF-8 terminal the console adds no converting layer: out() is the given stream
    // itself.
    std::ostringstream plain, plainErr;
    zv::util::Console same(plain, plainErr, zv::util::ConsoleEncoder("UTF-8"));
    EXPECT_EQ(&same.out(), &plain);
}

// Statuses 0 to 124 pass unchanged; anything from 125 up becomes 125, so a code such as 256 or
// 0x80070000, whose low byte is 0, cannot read as success once the status is cut to 8 bits.
TEST(ExitStatus, KeepsSmallStatusesAndNeverTurnsAFailureIntoZero) {
    EXPECT_EQ(zv::util::exitStatus(0), 0);
    for (const std::uint32_t small : {1u, 2u, 3u, 5u, 80u, 110u, 124u})
        EXPECT_EQ(zv::util::exitStatus(small), int(small));
    for (const std::uint32_t large :
         {125u, 256u, 512u, 1168u, 0x80004005u, 0x80090020u, 0x8009310Bu, 0x80070000u, 0xFFFFFF00u, 0xFFFFFFFFu})
        EXPECT_EQ(zv::util::exitStatus(large), 125) << std::hex << large;
}

}  // namespace
