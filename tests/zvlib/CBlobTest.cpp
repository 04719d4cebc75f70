/*
 * Exercises CBlob construction and appending, including appending a blob to itself, plus the null
 * and copy handling of the narrow and UTF-16 string proxies.
 */
#include <gtest/gtest.h>

#include "zvlib/CBlob.h"
#include "zvlib/CStringProxy.h"
#include "zvlib/CWStringProxy.h"

using Zarvena::CBlob;

TEST(CBlob, AssignAppendAndSelfAppend) {
    const std::uint8_t a[] = {1, 2, 3};
    CBlob blob(a, sizeof a);
    EXPECT_EQ(blob.cbData(), 3u);
    blob += CBlob(a, 2);
    blob += blob;  // must not read from a moved buffer
    // The first append leaves five bytes, and the self-append repeats those five.
    const std::vector<std::uint8_t> want = {1, 2, 3, 1, 2, 1, 2, 3, 1, 2};
    EXPECT_EQ(blob.bytes(), want);

    // A null source gives an empty blob with a null data pointer, even though a size of 5 is
    // passed.
    CBlob empty(nullptr, 5);
    EXPECT_EQ(empty.cbData(), 0u);
    EXPECT_EQ(empty.pbData(), nullptr);
}

TEST(StringProxies, NullAndCopies) {
    Zarvena::CStringProxy s(nullptr);
    EXPECT_STREQ(s.c_str(), "");
    s = "abc";
    Zarvena::CStringProxy copy = s;
    EXPECT_EQ(copy, s);

    Zarvena::CWStringProxy w(u"Подпись");
    EXPECT_EQ(w.length(), 7u);
    w = static_cast<const char16_t*>(nullptr);
    EXPECT_TRUE(w.empty());
}
