// CoreProxy against a scripted broker: what it sends for each call, and what
// it makes of replies, including broken ones.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FakeBroker.h"
#include "ipc/HandleKey.h"
#include "ipc/MessageIds.h"
#include "ipc/client/CoreProxy.h"

using namespace zv::ipc;
using namespace wiretest;
using zv::core::VerifyResult;

namespace {

// The code the proxy writes to a call's out code when the transport fails, as the tests below
// require.
constexpr std::int32_t kIpcError = 133;

// waitForDialog counts each call and spins until the proxy's condition holds. reportError only
// counts.
class RecordingHost final : public ProxyHost {
public:
    void waitForDialog(const std::function<bool()>& finished) override {
        ++waits;
        while (!finished()) std::this_thread::yield();
    }
    void reportError(std::int32_t, std::uint32_t) override { ++errors; }
    int waits = 0;
    int errors = 0;
};

// A broker that answers each request id with a fixed script.
class ProxyTest : public ::testing::Test {
protected:
    // A new broker runs each script, and the proxy is rebuilt on its client with host_ as the
    // host.
    void serve(FakeBroker::Script script) {
        broker_ = std::make_unique<FakeBroker>(std::move(script));
        proxy_ = std::make_unique<CoreProxy>(broker_->client(), &host_);
    }
    CoreProxy& proxy() { return *proxy_; }
    FakeBroker& broker() { return *broker_; }
    Message lastRequest() { return broker_->requests().back(); }

    RecordingHost host_;
    std::unique_ptr<FakeBroker> broker_;
    std::unique_ptr<CoreProxy> proxy_;
};

// The script picks its reply from the request. A second value of 0 is a size query answered with
// 1234. A third value of 100 gets 40 bytes. Anything else gets the failure flag 0. A copy fills
// only the 40 bytes received and leaves the other 60 bytes as 0xEE. A null path goes out tagged
// NullString.
TEST_F(ProxyTest, ReadFileDataSizeQueryAndCopy) {
    const std::vector<std::uint8_t> content(40, 0x11);
    serve([&](const Message& request, ByteChannel& channel) {
        if (request.values[1].word == 0)
            sendReply(channel, 57, Argument::bytes(nullptr, 0), Argument::number(1234), Argument::number(1));
        else if (request.values[2].word == 100)
            sendReply(channel, 57, Argument::bytes(std::span(content)), Argument::number(40), Argument::number(1));
        else
            sendReply(channel, 57, Argument::bytes(nullptr, 0), Argument::number(7), Argument::number(0));
    });

    std::uint32_t length = 0;
    EXPECT_TRUE(proxy().ReadFileData("/some/logo.jpg", nullptr, &length));
    EXPECT_EQ(length, 1234u);
    Message sent = lastRequest();
    EXPECT_EQ(sent.id, request::ReadFileData);
    EXPECT_EQ(sent.values[0].narrow(), "/some/logo.jpg");
    EXPECT_EQ(sent.values[1].word, 0u);

    std::vector<std::uint8_t> buffer(100, 0xEE);
    length = 100;
    EXPECT_TRUE(proxy().ReadFileData("/some/logo.jpg", buffer.data(), &length));
    EXPECT_EQ(length, 40u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 40), content);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 40, buffer.end()), std::vector<std::uint8_t>(60, 0xEE));
    EXPECT_EQ(lastRequest().values[1].word, 1u);

    // A failed read leaves the caller's buffer alone.
    std::vector<std::uint8_t> untouched(5, 0xEE);
    length = 5;
    EXPECT_FALSE(proxy().ReadFileData(nullptr, untouched.data(), &length));
    EXPECT_EQ(lastRequest().values[0].tag, Tag::NullString);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(5, 0xEE));
}

// A reply of 1 means false and 0 means true. Neither is reported as an error, but each call waits
// on the host once.
TEST_F(ProxyTest, ShowValidationStatusReplyOneIsFalseWithoutReport) {
    std::uint32_t answer = 1;
    serve([&](const Message&, ByteChannel& channel) { sendReply(channel, 3, Argument::number(answer)); });
    EXPECT_FALSE(proxy().ShowValidationStatus(0x2A00001, 7, u"status"));
    answer = 0;
    EXPECT_TRUE(proxy().ShowValidationStatus(0x2A00001, 7, u"status"));
    EXPECT_EQ(host_.errors, 0);
    EXPECT_EQ(host_.waits, 2);
    const Message sent = lastRequest();
    EXPECT_EQ(sent.values[0].word, 0x2A00001u);
    EXPECT_EQ(sent.values[2].text, u"status");
}

// Only the exact text "true" counts. Other casings and the empty string give false.
TEST_F(ProxyTest, RegisterDefaultHandlerTakesOnlyExactTrue) {
    std::string answer;
    serve([&](const Message&, ByteChannel& channel) {
        sendReply(channel, 53, Argument::string(std::string_view(answer)));
    });
    for (const auto& [text, expected] : std::vector<std::pair<std::string, bool>>{
             {"true", true}, {"false", false}, {"True", false}, {"TRUE", false}, {"", false}}) {
        answer = text;
        EXPECT_EQ(proxy().RegisterDefaultHandler("Exchange-Pro", 20, 20), expected) << text;
    }
}

// Whether the failure shows on write or on read, the code is kIpcError and the caller's blob keeps
// "keep".
TEST_F(ProxyTest, FinishSignAgainstAGoneBroker) {
    serve([](const Message&, ByteChannel&) {});
    broker().disconnect();
    Zarvena::CBlob signature("keep", 4);
    std::int32_t code = 0;
    const auto result = static_cast<std::int32_t>(proxy().FinishSign(nullptr, 5, &signature, &code));
    EXPECT_TRUE(result == IpcReadFailed || result == IpcWriteFailed) << result;
    EXPECT_EQ(code, kIpcError);
    EXPECT_EQ(signature, Zarvena::CBlob("keep", 4));
}

// The 16 bytes are four little-endian 32-bit values: 7, 0xFFFF, 4 and 14. With 15 bytes the call
// fails and the result keeps its default 0.
TEST_F(ProxyTest, GetVerifyResultCopiesExactlySixteenBytes) {
    std::vector<std::uint8_t> record = {7, 0, 0, 0, 0xFF, 0xFF, 0, 0, 4, 0, 0, 0, 14, 0, 0, 0};
    serve([&](const Message&, ByteChannel& channel) { sendReply(channel, 13, Argument::bytes(std::span(record))); });
    VerifyResult result;
    ASSERT_TRUE(proxy().GetVerifyResult(nullptr, &result));
    EXPECT_EQ(result.DigestValidity, 7);
    EXPECT_EQ(result.TrustFlags, 0xFFFF);
    EXPECT_EQ(result.SignatureValidity, 4);
    EXPECT_EQ(result.IdentityStatus, 14);

    record.pop_back();
    VerifyResult untouched;
    EXPECT_FALSE(proxy().GetVerifyResult(nullptr, &untouched));
    EXPECT_EQ(untouched.DigestValidity, 0);
}

// A reply with the wrong count or tags is dropped and the wait goes on; a
// reply with the wrong id ends the call, and the next call works again.
TEST_F(ProxyTest, BrokenRepliesAreDroppedOrFail) {
    // The first call gets three replies. The two-value reply fails the count check, the string
    // reply fails the tag check, and both are logged and dropped, so 60000 is taken. The second
    // call gets id 39 instead of 37, fails, and leaves size at 0. The third call works.
    int calls = 0;
    serve([&](const Message& request, ByteChannel& channel) {
        ++calls;
        if (calls == 1) {
            sendReply(channel, 37, Argument::number(1), Argument::number(2));  // count
            sendReply(channel, 37, Argument::string("x"));                     // tag
            sendReply(channel, 37, Argument::number(60000));
        } else if (calls == 2) {
            sendReply(channel, 39, Argument::number(1));  // another reply's id
        } else {
            sendReply(channel, request.id + 1, Argument::number(51200));
        }
    });
    ::setenv("ZVPDF_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    std::uint32_t size = 0;
    EXPECT_TRUE(proxy().GetSignatureSize(&size));
    const std::string debug = testing::internal::GetCapturedStderr();
    ::unsetenv("ZVPDF_DEBUG");
    EXPECT_EQ(size, 60000u);
    EXPECT_THAT(debug, testing::HasSubstr("!! rpc:OnMsgArgCountError"));
    EXPECT_THAT(debug, testing::HasSubstr("!! rpc:OnMsgArgConvertError"));

    size = 0;
    EXPECT_FALSE(proxy().GetSignatureSize(&size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(proxy().GetSignatureSize(&size));
    EXPECT_EQ(size, 51200u);
}

// The 16 bytes cannot be read as a message, so the call returns IpcCorrupt. The channel stays
// usable, and the next reply of 0, 0 gives result 0 and code 0.
TEST_F(ProxyTest, CorruptReplyFailsAndTheNextCallWorks) {
    int calls = 0;
    serve([&](const Message&, ByteChannel& channel) {
        if (++calls == 1) {
            const std::uint8_t garbage[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            channel.write(garbage);
        } else {
            sendReply(channel, 43, Argument::number(0), Argument::number(0));
        }
    });
    const std::uint8_t data = 1;
    std::int32_t code = 0;
    EXPECT_EQ(static_cast<std::int32_t>(proxy().UpdateSign(nullptr, &data, 1, 0, &code)), IpcCorrupt);
    EXPECT_EQ(code, kIpcError);
    code = 0;
    EXPECT_EQ(proxy().UpdateSign(nullptr, &data, 1, 1, &code), 0u);
    EXPECT_EQ(code, 0);
}

// A chunk no receiver would accept never reaches the channel.
TEST_F(ProxyTest, OversizedRequestIsNotSent) {
    // A chunk of kMaxMessageWords × 4 bytes fails encoding before any write. An 8192-byte chunk is
    // sent, so the broker records exactly one request.
    serve([](const Message& request, ByteChannel& channel) {
        sendReply(channel, request.id + 1, Argument::number(0), Argument::number(0));
    });
    const std::vector<std::uint8_t> chunk(kMaxMessageWords * std::size_t{4});
    std::int32_t code = 0;
    EXPECT_EQ(static_cast<std::int32_t>(
                  proxy().UpdateSign(nullptr, chunk.data(), static_cast<std::uint32_t>(chunk.size()), 0, &code)),
              IpcEncodeFailed);
    EXPECT_EQ(code, kIpcError);
    EXPECT_EQ(proxy().UpdateSign(nullptr, chunk.data(), 8192, 0, &code), 0u);
    EXPECT_EQ(broker().requests().size(), 1u);
}

// 0x1234 fits a key and travels as the word 0x1234. 0x7F0000001234 does not, and goes out as
// kInvalidHandleKey.
TEST_F(ProxyTest, HandlesTravelAsKeys) {
    serve(
        [](const Message& request, ByteChannel& channel) { sendReply(channel, request.id + 1, Argument::integer(1)); });
    EXPECT_TRUE(proxy().FreeCertificate(reinterpret_cast<ZvCertificate*>(std::uintptr_t{0x1234})));
    EXPECT_EQ(lastRequest().values[0].word, 0x1234u);
    // A value a key cannot be goes out as the key the broker never issues.
    EXPECT_TRUE(proxy().FreeCertificate(reinterpret_cast<ZvCertificate*>(std::uintptr_t{0x7F0000001234})));
    EXPECT_EQ(lastRequest().values[0].word, kInvalidHandleKey);
}

// The reply's bytes are the time text plus a terminator. With an empty time only the terminator
// arrives, and the caller's text stays "as it was". The null input goes out tagged NullBytes.
TEST_F(ProxyTest, BeginVerifyKeepsTheTimeTextWithoutTimeStamp) {
    std::string time;
    serve([&](const Message&, ByteChannel& channel) {
        const std::string bytes = time + '\0';
        sendReply(channel, 7, Argument::bytes(bytes.data(), bytes.size()), Argument::number(5), Argument::number(0),
                  Argument::number(0));
    });
    Zarvena::CStringProxy text("as it was");
    std::int32_t cades = 0;
    std::int32_t code = 0;
    EXPECT_EQ(proxy().BeginVerify(nullptr, 0, nullptr, 0, nullptr, &text, &cades, &code), 0u);
    EXPECT_EQ(text.str(), "as it was");
    EXPECT_EQ(cades, 5);
    const Message sent = lastRequest();
    EXPECT_EQ(sent.values[0].tag, Tag::NullBytes);
    time = "2024.05.06 07:08:09";
    EXPECT_EQ(proxy().BeginVerify(nullptr, 0, nullptr, 0, nullptr, &text, &cades, &code), 0u);
    EXPECT_EQ(text.str(), time);
}

// Five texts are read from the caller; six travel, the sixth empty.
TEST_F(ProxyTest, ShowSignaturePropertiesSendsSixTexts) {
    // The texts travel joined, and their lengths travel as little-endian words: 6, 4, 0, 7 and 6,
    // plus 0 for the sixth text. The two certificate lengths become the words 2 and 3. The null
    // buffer with length 0 goes as NullBytes. The reply's first value, 3, becomes the action.
    serve([](const Message&, ByteChannel& channel) {
        sendReply(channel, 17, Argument::number(3), Argument::number(0), Argument::number(0));
    });
    const Zarvena::CWStringProxy texts[5] = {u"signer", u"date", u"", u"contact", u"reason"};
    const std::uint8_t certificates[5] = {1, 2, 3, 4, 5};
    const std::uint32_t lengths[2] = {2, 3};
    std::int32_t action = -1;
    std::int32_t code = -1;
    EXPECT_EQ(
        proxy().ShowSignatureProperties(9, certificates, 5, lengths, 2, nullptr, 0, texts, 11, u"ok", &action, &code),
        0u);
    EXPECT_EQ(action, 3);
    EXPECT_EQ(code, 0);
    const Message sent = lastRequest();
    ASSERT_EQ(sent.values.size(), 8u);
    EXPECT_EQ(sent.values[1].bytes, std::vector<std::uint8_t>(certificates, certificates + 5));
    EXPECT_EQ(sent.values[2].bytes, (std::vector<std::uint8_t>{2, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(sent.values[3].tag, Tag::NullBytes);
    EXPECT_EQ(sent.values[4].text, u"signerdatecontactreason");
    EXPECT_EQ(sent.values[5].bytes,
              (std::vector<std::uint8_t>{6, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sent.values[6].word, 11u);
    EXPECT_EQ(host_.waits, 1);
}

}  // namespace
