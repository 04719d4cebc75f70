/*
 * Checks the incremental HTTP request parser against a table of raw requests. Each request goes to
 * two parsers with the same small limits, one fed the whole text in a single call and one fed a
 * byte at a time. Both must end Complete, or Failed with the expected HTTP status. A separate test
 * feeds one request in three chunks and checks the fields it extracts and that the body stops at
 * the announced length.
 */
#include "services/HttpRequestParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zv::testsvc::HttpLimits;
using zv::testsvc::HttpRequestParser;
using State = HttpRequestParser::State;

// One table row. The name becomes the gtest test name through PrintTo and the name generator, so
// it must stay a valid identifier.
struct ParseCase {
    const char* name;
    std::string raw;
    int expectedStatus;  // 0: the request parses completely
};

// Makes failure messages show the case name instead of raw bytes that may hold control characters.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Tight limits keep the over-limit cases short. A 17-byte body exceeds 16 and gives 413. Host plus
// four more headers makes five, over 4, and gives 431. A 300-character target exceeds 256 head
// bytes and gives 431.
HttpLimits smallLimits() {
    HttpLimits limits;
    limits.maxHeaderBytes = 256;
    limits.maxHeaders = 4;
    limits.maxBodyBytes = 16;
    return limits;
}

// Fed at once, and byte by byte: a request split anywhere parses the same.
class HttpRequestParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HttpRequestParserTest, AnswersTheSameWhateverTheChunking) {
    const ParseCase& c = GetParam();
    HttpRequestParser whole(smallLimits());
    HttpRequestParser bytewise(smallLimits());
    whole.feed(c.raw);
    // One feed per byte exercises every possible split point, including inside CRLF pairs and
    // inside the Content-Length value.
    for (char ch : c.raw) bytewise.feed(std::string(1, ch));
    // Both parsers must reach the same verdict, so the chunking never changes the outcome.
    for (const HttpRequestParser* p : {&whole, &bytewise}) {
        if (c.expectedStatus == 0) {
            EXPECT_EQ(p->state(), State::Complete) << p->errorText();
        } else {
            EXPECT_EQ(p->state(), State::Failed);
            EXPECT_EQ(p->errorStatus(), c.expectedStatus) << p->errorText();
        }
    }
}

// Shared prefix that already carries Host, so each case built on it fails, or passes, only because
// of what it appends.
const std::string kPost = "POST /tsa HTTP/1.1\r\nHost: h\r\n";

// HTTP/1.0 may omit Host and HTTP/1.1 may not. A repeated equal Content-Length is accepted but
// differing values are rejected. A POST without a length gives 411 and chunked encoding gives 501.
// HeadOverLimit never sends the blank line, so the limit must trip while the head is still
// incomplete.
INSTANTIATE_TEST_SUITE_P(
    Requests, HttpRequestParserTest,
    ::testing::Values(
        ParseCase{"PostWithBody", kPost + "Content-Length: 3\r\n\r\nabc", 0},
        ParseCase{"Http10WithoutHost", "GET /crl/ca.crl HTTP/1.0\r\n\r\n", 0},
        ParseCase{"SameContentLengthTwice", kPost + "Content-Length: 1\r\nContent-Length: 1\r\n\r\nx", 0},
        ParseCase{"Http11WithoutHost", "GET / HTTP/1.1\r\n\r\n", 400},
        ParseCase{"Garbage", "\x01\x02garbage\r\n\r\n", 400},
        ParseCase{"ExtraSpaceInRequestLine", "GET  / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        ParseCase{"AbsoluteTarget", "GET http://h/ HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        ParseCase{"MalformedVersion", "GET / HTTP/1.1x\r\nHost: h\r\n\r\n", 400},
        ParseCase{"UnsupportedVersion", "GET / HTTP/2.0\r\nHost: h\r\n\r\n", 505},
        ParseCase{"FoldedHeader", kPost + "X-A: 1\r\n  continued\r\nContent-Length: 0\r\n\r\n", 400},
        ParseCase{"SpaceBeforeColon", kPost + "Content-Length : 0\r\n\r\n", 400},
        ParseCase{"BareCarriageReturn", kPost + "X-A: a\rb\r\nContent-Length: 0\r\n\r\n", 400},
        ParseCase{"ControlCharacter", kPost + "X-A: a" + std::string(1, '\0') + "b\r\nContent-Length: 0\r\n\r\n", 400},
        ParseCase{"ConflictingContentLength", kPost + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nxy", 400},
        ParseCase{"NegativeContentLength", kPost + "Content-Length: -1\r\n\r\n", 400},
        ParseCase{"OverflowingContentLength", kPost + "Content-Length: 184467440737095516160\r\n\r\n", 400},
        ParseCase{"BodyOverLimit", kPost + "Content-Length: 17\r\n\r\n", 413},
        ParseCase{"PostWithoutLength", kPost + "\r\n", 411},
        ParseCase{"Chunked", kPost + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
        ParseCase{"TooManyHeaders", kPost + "A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n", 431},
        ParseCase{"HeadOverLimit", "GET /" + std::string(300, 'a') + " HTTP/1.1\r\n", 431}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The first chunk ends between headers and the second ends after 2 of the 4 body bytes. The header
// name is written in mixed case, and its value has extra spaces and a tab around it.
TEST(HttpRequestParser, KeepsFieldsAndExactlyTheAnnouncedBody) {
    HttpRequestParser parser(smallLimits());
    EXPECT_EQ(parser.feed("POST /tsa-auth?x=1 HTTP/1.1\r\nHost: h\r\nCONTENT-type:  application/x \t\r\n"),
              State::Incomplete);
    EXPECT_EQ(parser.feed("Content-Length: 4\r\n\r\nab"), State::Incomplete);
    // Completion comes with the fourth body byte, and the bytes after it are not added to the
    // body.
    EXPECT_EQ(parser.feed("cdTRAILING"), State::Complete);
    const auto& r = parser.request();
    EXPECT_EQ(r.method, "POST");
    // path() excludes the query string "?x=1".
    EXPECT_EQ(r.path(), "/tsa-auth");
    ASSERT_NE(r.header("content-type"), nullptr);
    // The lookup by lower-case name finds "CONTENT-type", and the surrounding whitespace is
    // trimmed from the value.
    EXPECT_EQ(*r.header("content-type"), "application/x");
    EXPECT_EQ(r.body, "abcd");
}

}  // namespace
