// Streams a peer may send by mistake or on purpose: every one ends in the
// protocol's status, never in a crash or an oversized allocation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WireTestSupport.h"
#include "ipc/MessageEncoder.h"
#include "ipc/MessageReceiver.h"

using namespace zv::ipc;
using namespace wiretest;

namespace {

// The three marks that frame every message in these streams: the first opens the header, the
// second follows the tag list, and the third closes the message. Each case below changes one word
// of an otherwise valid message built from them.
constexpr std::uint32_t KROM = 0x4D4F524B, MORK = 0x4B524F4D, BANG = 0x474E4142;

struct StreamCase {
    const char* name;
    Words words;
    IpcStatus end;
};

class HostileStream : public ::testing::TestWithParam<StreamCase> {};

// Each stream is played back in a single read. The handler only counts calls, and no case may
// reach it, because every stream is rejected or cut off before a whole message is decoded.
TEST_P(HostileStream, EndsWithStatus) {
    ScriptedChannel channel({bytesOf(GetParam().words)});
    MessageReceiver receiver(channel);
    int handled = 0;
    EXPECT_EQ(receiver.receive([&](Message&) {
        ++handled;
        return IpcOk;
    }),
              GetParam().end);
    EXPECT_EQ(handled, 0);
}

// The first case shows the valid shape: start mark, id 36, one argument, total length 8 words, tag
// 4, mark, one value, end mark. LengthShorterThanTags states 10 words, but three fixed arguments
// need 12 (4 header, 3 tags, mark, 3 values, end). ByteCountBeyondMessage claims 400 bytes inside
// a 9-word message. LengthOverLimit is one word above the 0x800000 that TruncatedLargeMessage
// states, and that length is accepted because that case fails only on the read.
INSTANTIATE_TEST_SUITE_P(
    Streams, HostileStream,
    ::testing::Values(
        StreamCase{"BadStartMark", {KROM + 1, 36, 1, 8, 4, MORK, 0, BANG}, IpcCorrupt},
        StreamCase{"NegativeId", {KROM, 0x80000000, 1, 8, 4, MORK, 0, BANG}, IpcCorrupt},
        StreamCase{"LengthOverLimit", {KROM, 36, 1, 0x800001, 4, MORK, 0, BANG}, IpcCorrupt},
        StreamCase{"LengthShorterThanTags", {KROM, 36, 3, 10, 4, 4, 4, MORK, 0, 0}, IpcCorrupt},
        StreamCase{"BadTagListMark", {KROM, 36, 1, 8, 4, MORK + 1, 0, BANG}, IpcCorrupt},
        StreamCase{"FixedTagZero", {KROM, 36, 1, 8, 0, MORK, 0, BANG}, IpcCorrupt},
        StreamCase{"FixedTagEleven", {KROM, 36, 1, 8, 11, MORK, 0, BANG}, IpcCorrupt},
        StreamCase{"ByteCountBeyondMessage", {KROM, 36, 1, 9, 0x40000018, MORK, 400, 0, BANG}, IpcCorrupt},
        StreamCase{"HugeByteCount", {KROM, 36, 1, 9, 0x40000018, MORK, 0xFFFFFFFF, 0, BANG}, IpcCorrupt},
        StreamCase{"HugeWideCount", {KROM, 36, 1, 9, 0x80000017, MORK, 0xFFFFFFFF, 0, BANG}, IpcCorrupt},
        StreamCase{"ValuesShorterThanLength", {KROM, 36, 1, 9, 4, MORK, 0, 0, BANG}, IpcCorrupt},
        StreamCase{"BadEndMark", {KROM, 36, 1, 8, 4, MORK, 0, BANG + 1}, IpcCorrupt},
        // Stated as 32 MiB, then the peer is gone: a read failure, having
        // held no more than what arrived plus the stated length.
        StreamCase{
            "TruncatedLargeMessage", {KROM, 36, 1, 0x800000, 0x40000018, MORK, 0x1FFFFE8, 1, 2, 3}, IpcReadFailed},
        StreamCase{"TruncatedHeader", {KROM, 36}, IpcReadFailed}),
    CaseName());

TEST(HostileStream, GarbageAfterAMessageEndsTheLoopAfterIt) {
    // The first eight words are a whole valid message, so it is handed over before the receiver
    // meets the garbage start word. Exactly one id is therefore seen, and only then does the loop
    // end corrupt.
    ScriptedChannel channel({bytesOf({KROM, 36, 1, 8, 4, MORK, 0, BANG, 0xDEADBEEF, 1, 2, 3})});
    MessageReceiver receiver(channel);
    std::vector<std::uint32_t> ids;
    EXPECT_EQ(receiver.receive([&](Message& m) {
        ids.push_back(m.id);
        return IpcOk;
    }),
              IpcCorrupt);
    EXPECT_EQ(ids, std::vector<std::uint32_t>{36});
}

// Unknown kinds under a flag are skipped and yield no value; the low bits of
// the character kinds are kept.
TEST(HostileStream, SkippedKindsAndCharacterMasks) {
    // Sixteen words with four tags. The two flagged kinds carry counted payloads of 3 and 1 that
    // are skipped. The fixed kinds 5 and 6 each have one value word, 0x1234ABCD, masked to its low
    // 8 bits (0xCD) and its low 16 bits (0xABCD).
    ScriptedChannel channel({bytesOf({KROM, 5, 4, 16, 0x40000005, 0x80000016, 5, 6, MORK, 3, 0x00636261, 1, 0x00410042,
                                      0x1234ABCD, 0x1234ABCD, BANG})});
    MessageReceiver receiver(channel);
    Message seen;
    EXPECT_EQ(receiver.receive([&](Message& m) {
        seen = m;
        // Returning IpcReplied stops the loop and becomes receive's result, so the test does not
        // wait for the channel to run dry.
        return IpcReplied;
    }),
              IpcReplied);
    ASSERT_EQ(seen.values.size(), 2u);
    EXPECT_EQ(seen.values[0].tag, Tag::Char);
    EXPECT_EQ(seen.values[0].word, 0xCDu);
    EXPECT_EQ(seen.values[1].tag, Tag::WideChar);
    EXPECT_EQ(seen.values[1].word, 0xABCDu);
}

// After a corrupt stream the buffered bytes are gone: the next wait starts
// on fresh data instead of failing on the old bytes again.
TEST(HostileStream, CorruptStreamIsDropped) {
    // Four zero words fail on the start mark. The second receive must then begin on the second
    // chunk, a valid message, and not on leftovers of the first.
    ScriptedChannel channel({bytesOf({0, 0, 0, 0}), bytesOf({KROM, 36, 1, 8, 4, MORK, 0, BANG})});
    MessageReceiver receiver(channel);
    auto handler = [](Message&) { return IpcReplied; };
    EXPECT_EQ(receiver.receive(handler), IpcCorrupt);
    EXPECT_EQ(receiver.receive(handler), IpcReplied);
}

struct EncodeCase {
    const char* name;
    std::uint32_t id;
    std::vector<Argument> arguments;
};

class EncodeRefused : public ::testing::TestWithParam<EncodeCase> {};

// Refused before anything reaches the channel.
TEST_P(EncodeRefused, NothingWritten) {
    // A channel with no chunks; written() still being empty shows the refusal comes before any
    // write call.
    ScriptedChannel channel;
    EXPECT_EQ(sendMessage(channel, GetParam().id, GetParam().arguments), IpcEncodeFailed);
    EXPECT_TRUE(channel.written().empty());
}

// A payload of kMaxMessageWords * 4 bytes spends the whole limit on data alone, so with header,
// tag, marks and count added the message cannot fit.
const std::vector<std::uint8_t> kTooLarge(kMaxMessageWords* std::size_t{4});

// Several cases mirror what the receiver also rejects: tag 11 (FixedTagEleven), zero or eleven
// arguments (as in the stream tests), a negative id, and a message over the limit.
INSTANTIATE_TEST_SUITE_P(
    Arguments, EncodeRefused,
    ::testing::Values(EncodeCase{"UnknownTag", 36, {Argument::fixed(static_cast<Tag>(11), 0)}},
                      EncodeCase{"UnknownFlaggedTag", 36, {Argument{static_cast<Tag>(25), 0, "x", 1}}},
                      EncodeCase{"NoArguments", 36, {}},
                      EncodeCase{"ElevenArguments", 36, std::vector<Argument>(11, Argument::placeholder())},
                      EncodeCase{"NegativeId", 0x80000000, {Argument::placeholder()}},
                      EncodeCase{"OverTheLimit", 42, {Argument::bytes(std::span(kTooLarge))}}),
    CaseName());

TEST(EncodeRefused, WriteFailureIsReported) {
    ScriptedChannel channel;
    // The channel still records the write but returns false, which sendMessage reports as
    // IpcWriteFailed.
    channel.failWrites();
    const Argument placeholder = Argument::placeholder();
    EXPECT_EQ(sendMessage(channel, 36, std::span(&placeholder, 1)), IpcWriteFailed);
}

// The largest message the receivers take goes through whole.
TEST(EncodeRefused, LargestPayloadRoundTrips) {
    // A payload of exactly kMaxPayloadBytes plus one number argument: the encoder must accept it
    // and the receiver must hand back every byte.
    const std::vector<std::uint8_t> payload(kMaxPayloadBytes, 0x5A);
    const std::array arguments{Argument::bytes(std::span(payload)), Argument::number(7)};
    std::vector<std::uint8_t> out;
    ASSERT_EQ(encodeMessage(57, arguments, out), IpcOk);
    ScriptedChannel channel({out});
    MessageReceiver receiver(channel);
    Message seen;
    EXPECT_EQ(receiver.receive([&](Message& m) {
        seen = std::move(m);
        return IpcReplied;
    }),
              IpcReplied);
    ASSERT_EQ(seen.values.size(), 2u);
    EXPECT_EQ(seen.values[0].bytes, payload);
    EXPECT_EQ(seen.values[1].word, 7u);
}

}  // namespace
