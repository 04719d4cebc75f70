// The protocol's worked examples, word for word: encoding of single
// messages, and how the receive loop meets the byte stream.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WireTestSupport.h"
#include "ipc/MessageEncoder.h"
#include "ipc/MessageReceiver.h"

using namespace zv::ipc;
using namespace wiretest;

namespace {

// The same three framing marks as the hostile-stream tests: start of header, end of tag list, end
// of message.
constexpr std::uint32_t KROM = 0x4D4F524B, MORK = 0x4B524F4D, BANG = 0x474E4142;

// These helpers build the expected decoded values. Fixed kinds hold one word, narrow text is kept
// in bytes like byte payloads, and wide text is kept in text.
Value fixedValue(Tag tag, std::uint32_t word) {
    Value v;
    v.tag = tag;
    v.word = word;
    return v;
}
Value narrowValue(const std::string& text) {
    Value v;
    v.tag = Tag::String;
    v.bytes.assign(text.begin(), text.end());
    return v;
}
Value wideValue(const std::u16string& text) {
    Value v;
    v.tag = Tag::WideString;
    v.text = text;
    return v;
}

struct EncodingCase {
    const char* name;
    std::uint32_t id;
    std::vector<Argument> arguments;
    Words words;
    std::vector<Value> decoded;
};

class WireEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Encodes, compares every word, then decodes the words back.
TEST_P(WireEncoding, WordForWord) {
    const EncodingCase& c = GetParam();
    std::vector<std::uint8_t> out;
    ASSERT_EQ(encodeMessage(c.id, c.arguments, out), IpcOk);
    EXPECT_EQ(wordsOf(out), c.words);

    ScriptedChannel channel({bytesOf(c.words)});
    MessageReceiver receiver(channel);
    std::vector<Message> seen;
    EXPECT_EQ(receiver.receive([&](Message& m) {
        seen.push_back(m);
        return IpcOk;
    }),
              IpcReadFailed);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, c.id);
    EXPECT_EQ(seen[0].values, c.decoded);
}

const std::string kFalse = "false";
const std::u16string kRu = u"RU";

// Words run: start, id, argument count, total length in words, tags, mark, values, end.
// NarrowFalse's 5 bytes fill two words with the last three bytes zero, giving 4+1+1+1+2+1 = 10.
// WideRU packs two 16-bit characters into one word, giving 9. WideEmpty has count 0 and no data
// words. WideNull is sent as fixed tag 9 with value 0xFFFFFFFF and decodes as NullWideString. The
// odd case needs 2 words for 3 wide characters and 2 for 5 bytes, 14 in all.
INSTANTIATE_TEST_SUITE_P(
    Examples, WireEncoding,
    ::testing::Values(
        EncodingCase{"Request36Placeholder", 36, {Argument::placeholder()},
                     {KROM, 36, 1, 8, 4, MORK, 0, BANG}, {fixedValue(Tag::ULong, 0)}},
        EncodingCase{"NarrowFalse", 53, {Argument::string(std::string_view(kFalse))},
                     {KROM, 53, 1, 10, 0x40000016, MORK, 5, 0x736C6166, 0x00000065, BANG}, {narrowValue("false")}},
        EncodingCase{"WideRU", 51, {Argument::wide(std::u16string_view(kRu))},
                     {KROM, 51, 1, 9, 0x80000017, MORK, 2, 0x00550052, BANG}, {wideValue(u"RU")}},
        EncodingCase{"WideEmpty", 49, {Argument::wide(std::u16string_view())},
                     {KROM, 49, 1, 8, 0x80000017, MORK, 0, BANG}, {wideValue(u"")}},
        EncodingCase{"WideNull", 49, {Argument::wide(static_cast<const char16_t*>(nullptr))},
                     {KROM, 49, 1, 8, 9, MORK, 0xFFFFFFFF, BANG}, {fixedValue(Tag::NullWideString, 0xFFFFFFFF)}},
        EncodingCase{"OddWideAndBytesPadded", 7, {Argument::wide(u"abc"), Argument::bytes("\x01\x02\x03\x04\x05", 5)},
                     {KROM, 7, 2, 14, 0x80000017, 0x40000018, MORK, 3, 0x00620061, 0x00000063, 5, 0x04030201,
                      0x00000005, BANG},
                     {wideValue(u"abc"), [] {
                          Value v;
                          v.tag = Tag::Bytes;
                          v.bytes = {1, 2, 3, 4, 5};
                          return v;
                      }()}}),
    CaseName());

// Always 8 words (32 bytes), which is why the slices below run up to 32. With id 1 and value 0 it
// becomes the form the receiver drops.
Words placeholderMessage(std::uint32_t id, std::uint32_t value = 0) { return {KROM, id, 1, 8, 4, MORK, value, BANG}; }

Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}
// Copies bytes [from, to) of b; both bounds must lie within b.
Bytes slice(const Bytes& b, std::size_t from, std::size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

// What the receive loop hands over from a scripted stream, and after which
// read each message was handed over.
struct StreamCase {
    const char* name;
    std::vector<Bytes> chunks;
    IpcStatus end;
    std::vector<std::pair<std::uint32_t, int>> handled;  // id, reads done when it was handled
};

class WireStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(WireStream, HandsOverMessagesInOrder) {
    const StreamCase& c = GetParam();
    ScriptedChannel channel(c.chunks);
    MessageReceiver receiver(channel);
    std::vector<std::pair<std::uint32_t, int>> handled;
    EXPECT_EQ(receiver.receive([&](Message& m) {
        // reads() at the moment of handling tells which read completed the message.
        handled.emplace_back(m.id, channel.reads());
        return IpcOk;
    }),
              c.end);
    EXPECT_EQ(handled, c.handled);
}

const Bytes kFirst = bytesOf(placeholderMessage(36));
const Bytes kSecond = bytesOf(placeholderMessage(38));

// OneMessageOverThreeReads splits 32 bytes into 5, 15 and 12, so the message is handled after read
// 3. NoArguments states count 0 and length 7, ElevenArguments count 11, and LengthFour only 4
// words for an 8-word message. These three end IpcCorrupt with nothing handled.
INSTANTIATE_TEST_SUITE_P(
    Examples, WireStream,
    ::testing::Values(
        StreamCase{"TwoMessagesInOneRead", {concat(kFirst, kSecond)}, IpcReadFailed, {{36, 1}, {38, 1}}},
        StreamCase{"OneMessageOverThreeReads",
                   {slice(kFirst, 0, 5), slice(kFirst, 5, 20), slice(kFirst, 20, 32)},
                   IpcReadFailed,
                   {{36, 3}}},
        // Six bytes buffered: not whole words, so the loop reads again first.
        StreamCase{"SixBytesBufferedReadsAgain", {slice(kFirst, 0, 6), slice(kFirst, 6, 32)}, IpcReadFailed, {{36, 2}}},
        // A complete message followed by two stray bytes is not decoded
        // before the words are whole again.
        StreamCase{"CompleteMessageWithPartialWordWaits",
                   {concat(kFirst, slice(kSecond, 0, 2)), slice(kSecond, 2, 32)},
                   IpcReadFailed,
                   {{36, 2}, {38, 2}}},
        StreamCase{"NoArguments", {bytesOf({KROM, 36, 0, 7, MORK, 0, BANG})}, IpcCorrupt, {}},
        StreamCase{
            "ElevenArguments", {bytesOf({KROM, 36, 11, 28, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, MORK})}, IpcCorrupt, {}},
        StreamCase{"LengthFour", {bytesOf({KROM, 36, 1, 4, 4, MORK, 0, BANG})}, IpcCorrupt, {}},
        // The ignored form vanishes; the same message with value 5 is id 1.
        StreamCase{
            "IgnoredIdOneDropped", {concat(bytesOf(placeholderMessage(1, 0)), kSecond)}, IpcReadFailed, {{38, 1}}},
        StreamCase{"IdOneWithValueFiveHandled", {bytesOf(placeholderMessage(1, 5))}, IpcReadFailed, {{1, 1}}}),
    CaseName());

}  // namespace
