// Large messages, as the document's chunks travel: sent as one gathered
// write of the encoded bytes and the caller's payloads, byte for byte what
// the encoder makes; received in few reads.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WireTestSupport.h"
#include "ipc/MessageEncoder.h"
#include "ipc/MessageReceiver.h"
#include "ipc/SocketChannel.h"

using namespace zv::ipc;
using namespace wiretest;

namespace {

// Fills n bytes with seed + 7 * i, wrapping at 256. Each payload gets its own seed, so swapped or
// shifted payloads compare unequal.
Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

struct PayloadCase {
    const char* name;
    std::vector<std::size_t> byteLengths;  // one Bytes argument each
    std::size_t textLength;                // a String argument after them; 0: none
};

// Sizes sit one below, at and one above 16 KiB. The list also has a 256 KiB chunk, a case with two
// payloads whose lengths (and the text's) are not multiples of 4, and an empty payload.
const PayloadCase kPayloads[] = {
    {"small", {3}, 0},
    {"just_below_the_gathered_size", {16 * 1024 - 1}, 0},
    {"gathered_size", {16 * 1024}, 0},
    {"unaligned_and_gathered", {16 * 1024 + 1}, 0},
    {"a_document_chunk", {256 * 1024}, 0},
    {"two_payloads_and_a_text", {100 * 1024 + 2, 5}, 20 * 1024 + 3},
    {"empty", {0}, 0},
};

class LargeMessage : public ::testing::TestWithParam<PayloadCase> {
protected:
    // Arguments are always ordered as a handle, the payloads, the optional text and a trailing
    // number. encoded_ holds encodeMessage's output for that list and is the reference that the
    // send paths must match byte for byte.
    void SetUp() override {
        std::uint8_t seed = 1;
        for (std::size_t n : GetParam().byteLengths) payloads_.push_back(pattern(n, seed++));
        text_.assign(GetParam().textLength, 'p');
        arguments_.push_back(Argument::handle(7));
        for (const Bytes& p : payloads_) arguments_.push_back(Argument::bytes(std::span<const std::uint8_t>(p)));
        if (!text_.empty()) arguments_.push_back(Argument::string(text_));
        arguments_.push_back(Argument::number(1));
        ASSERT_EQ(encodeMessage(0x21, arguments_, encoded_), IpcOk);
    }

    std::vector<Bytes> payloads_;
    std::string text_;
    std::vector<Argument> arguments_;
    Bytes encoded_;
};

TEST_P(LargeMessage, SendsTheEncodedBytesInOneWrite) {
    ScriptedChannel channel;
    ASSERT_EQ(sendMessage(channel, 0x21, arguments_), IpcOk);
    // ScriptedChannel stores each write call as one entry, so a single entry equal to encoded_
    // proves one write call carried everything.
    ASSERT_EQ(channel.written().size(), 1u);
    EXPECT_EQ(channel.written()[0], encoded_);
}

TEST_P(LargeMessage, CrossesASocketWholeAndDecodesToThePayloads) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    SocketChannel sender{Zarvena::UniqueFd(fds[0])};
    SocketChannel receiving{Zarvena::UniqueFd(fds[1])};
    // Sent twice from another thread: larger than the socket's buffer, the
    // gathered write goes out in parts.
    IpcStatus sent[2] = {IpcReadFailed, IpcReadFailed};
    // Both statuses start as IpcReadFailed, so a send that never completed shows up as a failure
    // in the checks after the join.
    std::thread writer([&] {
        for (IpcStatus& s : sent) s = sendMessage(sender, 0x21, arguments_);
    });
    MessageReceiver receiver(receiving);
    int received = 0;
    const IpcStatus end = receiver.receive([&](Message& m) {
        EXPECT_EQ(m.id, 0x21u);
        EXPECT_EQ(m.values.size(), arguments_.size());
        if (m.values.size() == arguments_.size()) {
            // Index 0 is the handle, so payload i is value 1 + i, and the text comes right after
            // the last payload.
            for (std::size_t i = 0; i < payloads_.size(); ++i) EXPECT_EQ(m.values[1 + i].bytes, payloads_[i]) << i;
            if (!text_.empty()) {
                EXPECT_EQ(std::string(m.values[1 + payloads_.size()].narrow()), text_);
            }
        }
        // The second message ends the loop with IpcReplied. The sending socket stays open, so the
        // channel would never report end of stream on its own.
        return ++received == 2 ? IpcReplied : IpcOk;
    });
    writer.join();
    EXPECT_EQ(end, IpcReplied);
    EXPECT_EQ(received, 2);
    EXPECT_EQ(sent[0], IpcOk);
    EXPECT_EQ(sent[1], IpcOk);
}

INSTANTIATE_TEST_SUITE_P(Payloads, LargeMessage, ::testing::ValuesIn(kPayloads),
                         [](const auto& p) { return std::string(p.param.name); });

// A 256 KiB chunk delivered as one scripted chunk. ScriptedChannel hands out min(buffer,
// remaining) per read, so the handler seeing reads() == 2 shows one read for the header and one
// buffer large enough for all the rest. The following read of the empty channel then ends the loop
// with IpcReadFailed.
TEST(LargeMessageReceiver, ReadsTheRestOfAMessageInOneRead) {
    const Bytes chunk = pattern(256 * 1024, 9);
    const Argument arguments[] = {Argument::handle(7), Argument::bytes(std::span<const std::uint8_t>(chunk))};
    Bytes encoded;
    ASSERT_EQ(encodeMessage(0x21, arguments, encoded), IpcOk);
    // The whole message is there at once: the header's read, then its rest.
    ScriptedChannel channel({encoded});
    MessageReceiver receiver(channel);
    int handledAfter = 0;
    EXPECT_EQ(receiver.receive([&](Message& m) {
        EXPECT_EQ(m.values[1].bytes, chunk);
        handledAfter = channel.reads();
        return IpcOk;
    }),
              IpcReadFailed);
    EXPECT_EQ(handledAfter, 2);
}

}  // namespace
