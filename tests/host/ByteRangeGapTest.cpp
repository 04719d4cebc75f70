// The check that a signature's /ByteRange gap is exactly its /Contents hex
// string, against files written by hand: the failures and their order, and
// gaps longer than one piece of the streamed read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/document/ByteRange.h"

namespace {

using zv::host::ByteRange;

// Text before the gap, as a file's first range.
const std::string kHead = "%PDF-1.7 head ";

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// The failure's text, or nullopt when the gap passes.
std::optional<std::string> checkGap(const std::string& gap, const std::string& contents, std::size_t cut = 0) {
    char name[] = "/tmp/zv-gap-XXXXXX";
    const int fd = ::mkstemp(name);
    EXPECT_GE(fd, 0);
    ::unlink(name);
    const std::string file = kHead + gap + " tail";
    // `cut` bytes of the gap missing at the end of the file.
    const std::size_t written = cut == 0 ? file.size() : kHead.size() + gap.size() - cut;
    EXPECT_EQ(::write(fd, file.data(), written), static_cast<ssize_t>(written));
    ByteRange range;
    range.values = {0, kHead.size(), kHead.size() + gap.size(), 5};
    std::optional<std::string> failure;
    try {
        range.checkGap(fd, contents);
    } catch (const zv::host::HostError& e) {
        failure = e.what();
    }
    ::close(fd);
    return failure;
}

TEST(ByteRangeGapTest, TheGapMustBeTheContentsHexString) {
    const std::string value("\x30\x82\x01\x00\xff\x00", 6);
    // Longer than one piece of the read, with the odd byte out at the end.
    std::string large(30000, '\x5a');
    std::string largeOther = large;
    largeOther.back() = '\x5b';
    // A gap one longer than a piece of the read (16 KiB): its closing
    // bracket alone in the last piece.
    const std::string pieceLong(8191, '\x01');
    struct Case {
        const char* name;
        std::string gap;
        std::string contents;
        std::size_t cut;
        const char* failure;  // a part of the text; nullptr: passes
    };
    const std::vector<Case> cases = {
        {"the string", "<" + hexOf(value) + ">", value, 0, nullptr},
        {"lower case and spaces", "<30 82\n01 00\tff 00>", value, 0, nullptr},
        {"an odd digit is the high half", "<30821>", std::string("\x30\x82\x10", 3), 0, nullptr},
        {"longer than a piece", "<" + hexOf(large) + ">", large, 0, nullptr},
        {"empty", "<>", "", 0, nullptr},
        {"a NUL is white space",
         std::string("<30\0"
                     "82 01 00 ff 00>",
                     19),
         value, 0, nullptr},
        {"the closing bracket alone in the last piece", "<" + hexOf(pieceLong) + " >", pieceLong, 0, nullptr},
        {"the last piece not closed", "<" + hexOf(pieceLong) + " )", pieceLong, 0, "not the /Contents hex string"},
        {"not hex, then not closed", "<" + hexOf(pieceLong) + "G)", pieceLong, 0, "not the /Contents hex string"},
        {"not framed", "(" + hexOf(value) + ">", value, 0, "not the /Contents hex string"},
        {"no closing bracket", "<" + hexOf(value) + " ", value, 0, "not the /Contents hex string"},
        {"not hex", "<30 8G>", value, 0, "not a hex string"},
        {"not framed before not hex", "(30 8G)", value, 0, "not the /Contents hex string"},
        {"another string", "<" + hexOf(value) + ">", value.substr(0, 5) + "x", 0, "not the string"},
        {"a shorter string", "<" + hexOf(value.substr(0, 4)) + ">", value, 0, "not the string"},
        {"a longer string", "<" + hexOf(value + "x") + ">", value, 0, "not the string"},
        {"another string beyond a piece", "<" + hexOf(largeOther) + ">", large, 0, "not the string"},
        {"unreadable before not framed", "(" + hexOf(value) + ")", value, 3, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> failure = checkGap(c.gap, c.contents, c.cut);
        if (c.failure == nullptr) {
            EXPECT_EQ(failure, std::nullopt);
        } else {
            ASSERT_TRUE(failure.has_value());
            EXPECT_NE(failure->find(c.failure), std::string::npos) << *failure;
        }
    }
}

}  // namespace
