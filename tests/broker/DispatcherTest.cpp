// The broker's dispatch table over a socket pair, with a test double for the
// core: what each request makes of the core call, what goes back, and what a
// hostile plug-in cannot make the broker do.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "MockCore.h"
#include "broker/BrokerService.h"
#include "ipc/MessageEncoder.h"
#include "ipc/MessageIds.h"
#include "ipc/MessageReceiver.h"
#include "ipc/SocketChannel.h"
#include "ipc/client/CoreProxy.h"
#include "zvlib/WinError.h"

using namespace zv::ipc;
using namespace zv::core;
using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::IsNull;
using ::testing::NotNull;
using ::testing::Return;
using ::testing::SetArgPointee;
using zv::broker::BrokerService;

namespace {

// The result the broker gives for a refused request; every check below that expects a refusal
// without a core call compares against it.
constexpr std::uint32_t kInvalidParameter = Zarvena::win::NTE_INVALID_PARAMETER;
// Distinct non-null addresses the mocked core hands out. The tests only compare them, so each core
// call can be matched to the object it names, and a broker key can be told apart from the core
// pointer behind it.
SignContext* const kSignContext = reinterpret_cast<SignContext*>(std::uintptr_t{0x5100});
VerifyContext* const kVerifyContext = reinterpret_cast<VerifyContext*>(std::uintptr_t{0x7100});
ZvCertificate* const kCertificate = reinterpret_cast<ZvCertificate*>(std::uintptr_t{0xCE70});
ZvCertStore* const kStore = reinterpret_cast<ZvCertStore*>(std::uintptr_t{0x5703});

// A broker service over one end of a socket pair; the test holds the other
// end as the plug-in, through CoreProxy or raw messages.
class DispatcherTest : public ::testing::Test {
protected:
    // One end of the pair goes to the plug-in side in the test thread, the other to a broker
    // serving on its own thread, because serve() blocks reading until its channel fails or closes.
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        // client_ owns fds[0]. proxy_ keeps a reference to *client_, which is why leave() resets
        // proxy_ before client_.
        client_ = std::make_unique<IpcClient>(std::make_unique<SocketChannel>(Zarvena::UniqueFd(fds[0])));
        proxy_ = std::make_unique<CoreProxy>(*client_);
        // BrokerService lives inside the thread, so it and its channel end when serve() returns.
        // status_ is written only here and read only after join(), which orders the write before
        // the read.
        service_ = std::thread([this, fd = fds[1]] {
            SocketChannel channel{Zarvena::UniqueFd(fd)};
            BrokerService service(core_);
            status_ = service.serve(channel);
        });
    }
    // Closing the plug-in end here makes the broker give back whatever keys the test left open.
    // That is why tests set DestroyVerifyContext, FreeCertificate or CloseCertificateStore
    // expectations at their very end: the calls happen during this join, before the StrictMock is
    // checked.
    void TearDown() override { leave(); }

    // The plug-in closes its end; the status serving ended with.
    IpcStatus leave() {
        // Closing the client end makes the broker's next read fail, so serve() returns and the
        // join cannot hang.
        proxy_.reset();
        client_.reset();
        if (service_.joinable()) service_.join();
        return status_;
    }

    // Sends a request straight over the channel, bypassing CoreProxy, so a test can send any id
    // and any argument tags, including ones the proxy would never produce.
    template <typename... A>
    void sendRaw(std::uint32_t id, const A&... values) {
        const std::array<Argument, sizeof...(A)> arguments{values...};
        ASSERT_EQ(sendMessage(client_->channel(), id, arguments), IpcOk);
    }
    // Reads one message and stops by returning IpcReplied. If the broker has closed the channel,
    // the callback never runs and the default Message with no values comes back; UnknownId relies
    // on that.
    Message readRaw() {
        MessageReceiver receiver(client_->channel());
        Message reply;
        receiver.receive([&](Message& m) {
            reply = std::move(m);
            return IpcReplied;
        });
        return reply;
    }

    // Returns the key the broker gave the proxy, not kSignContext. It is narrowed to 32 bits
    // because Argument::handle carries keys as 32-bit words.
    std::uint32_t createSignContext() {
        EXPECT_CALL(core_, CreateSignContext(NotNull())).WillOnce(DoAll(SetArgPointee<0>(kSignContext), Return(true)));
        SignContext* key = nullptr;
        EXPECT_TRUE(proxy_->CreateSignContext(&key));
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
    }
    // FindCertificate giving out kStore and kCertificate.
    std::pair<StoreHandle, CertificateHandle> findCertificate() {
        EXPECT_CALL(core_, FindCertificate(_, NotNull(), NotNull()))
            .WillOnce(DoAll(SetArgPointee<1>(kStore), SetArgPointee<2>(kCertificate), Return(true)));
        StoreHandle store = nullptr;
        CertificateHandle certificate = nullptr;
        EXPECT_TRUE(proxy_->FindCertificate(Zarvena::CBlob("cert", 4), &store, &certificate));
        return {store, certificate};
    }

    ::testing::StrictMock<MockCore> core_;
    std::unique_ptr<IpcClient> client_;
    std::unique_ptr<CoreProxy> proxy_;
    std::thread service_;
    // Left at IpcOk unless serve() returned, so it is meaningful only after leave() has joined the
    // thread.
    IpcStatus status_ = IpcOk;
};

// The placeholder stands where the core's output goes. The reply carries that output alone as one
// ULong word: 51200 set by the core comes back as word 51200.
TEST_F(DispatcherTest, SignatureSizeReplyIsOneNumber) {
    EXPECT_CALL(core_, GetSignatureSize(NotNull())).WillOnce(DoAll(SetArgPointee<0>(51200u), Return(true)));
    sendRaw(request::GetSignatureSize, Argument::placeholder());
    const Message reply = readRaw();
    EXPECT_EQ(reply.id, 37u);
    ASSERT_EQ(reply.values.size(), 1u);
    EXPECT_EQ(reply.values[0].tag, Tag::ULong);
    EXPECT_EQ(reply.values[0].word, 51200u);
}

// The core returns false without writing its output, and the reply still carries 1. So the
// broker's output value starts at 1 and is sent back whatever the core returns.
TEST_F(DispatcherTest, ShowHostWindowFlagStartsAtOne) {
    EXPECT_CALL(core_, GetShowHostWindow(NotNull())).WillOnce(Return(false));
    sendRaw(request::GetShowHostWindow, Argument::placeholder());
    const Message reply = readRaw();
    EXPECT_EQ(reply.id, 55u);
    ASSERT_EQ(reply.values.size(), 1u);
    EXPECT_EQ(reply.values[0].word, 1u);
}

// The context key comes from the proxy, so the request passes the broker's key check. Buffer
// number 0 with length 0 is a size query: the core gets a null buffer, and the reply carries
// NullBytes first, then the 777 the core wrote as the length.
TEST_F(DispatcherTest, TimestampSizeQueryPassesNoBuffer) {
    EXPECT_CALL(core_, CreateVerifyContext(NotNull())).WillOnce(DoAll(SetArgPointee<0>(kVerifyContext), Return(true)));
    VerifyContext* context = nullptr;
    ASSERT_TRUE(proxy_->CreateVerifyContext(&context));
    EXPECT_CALL(core_, GetTimestampToken(kVerifyContext, IsNull(), NotNull(), NotNull()))
        .WillOnce(DoAll(SetArgPointee<2>(777u), Return(0u)));
    sendRaw(request::GetTimestampToken,
            Argument::handle(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(context))),
            Argument::number(0), Argument::number(0));
    const Message reply = readRaw();
    ASSERT_EQ(reply.values.size(), 4u);
    EXPECT_EQ(reply.values[0].tag, Tag::NullBytes);
    EXPECT_EQ(reply.values[1].word, 777u);
    // The plug-in leaves without destroying its context: the broker does.
    EXPECT_CALL(core_, DestroyVerifyContext(kVerifyContext)).WillOnce(Return(true));
}

// Handle 0 reaches the core as a null context. Although the core fails, the reply still holds a
// 16-byte all-zero result.
TEST_F(DispatcherTest, VerifyResultIsSixteenBytesEvenOnFailure) {
    EXPECT_CALL(core_, GetVerifyResult(IsNull(), NotNull())).WillOnce(Return(false));
    sendRaw(request::GetVerifyResult, Argument::handle(0));
    const Message reply = readRaw();
    EXPECT_EQ(reply.id, 13u);
    ASSERT_EQ(reply.values.size(), 1u);
    EXPECT_EQ(reply.values[0].bytes, std::vector<std::uint8_t>(16, 0));
}

// The broker runs in this process, so the variable set here reaches its debug logging. The
// UpdateSign request carries a string where the broker expects other tags.
TEST_F(DispatcherTest, WrongTagDrawsNoReplyAndServingGoesOn) {
    ::setenv("ZVPDF_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    // If the broker had answered this bad request, that answer would be read as the reply to the
    // GetSignatureSize call below, and the size would be wrong.
    sendRaw(request::UpdateSign, Argument::handle(0), Argument::string("chunk"), Argument::number(1));
    EXPECT_CALL(core_, GetSignatureSize(NotNull())).WillOnce(DoAll(SetArgPointee<0>(60000u), Return(true)));
    std::uint32_t size = 0;
    // Had the broker answered the bad request, this call would meet reply 43.
    EXPECT_TRUE(proxy_->GetSignatureSize(&size));
    EXPECT_EQ(size, 60000u);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("!! svc:OnMsgArgCountError"));
    ::unsetenv("ZVPDF_DEBUG");
    // Serving went on after the bad message and ended only when the plug-in closed, which shows as
    // a failed read.
    EXPECT_EQ(leave(), IpcReadFailed);
}

// Request ids the broker has no entry for; each one makes serving stop.
class UnknownId : public DispatcherTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(UnknownId, EndsServing) {
    sendRaw(GetParam(), Argument::placeholder());
    // The broker stops without replying and closes its end, so readRaw() gets the empty default
    // message.
    EXPECT_EQ(readRaw().values.size(), 0u);  // nothing comes back: the broker has closed
    EXPECT_EQ(leave(), IpcUnknownMessage);
}

INSTANTIATE_TEST_SUITE_P(Ids, UnknownId, ::testing::Values(18u, 3u, 60u, 1000u));

// Keys the broker did not give out, has taken back, or gave out for another
// kind of object never reach the core.
TEST_F(DispatcherTest, KeysAreCheckedBeforeTheCore) {
    // Once destroyed, the sign context's key is gone. Each bad key below is refused with
    // kInvalidParameter and code 120, and the StrictMock shows the core is not called.
    const std::uint32_t context = createSignContext();
    const auto [store, certificate] = findCertificate();
    EXPECT_NE(context, 0u);
    EXPECT_CALL(core_, DestroySignContext(kSignContext)).WillOnce(Return(true));
    EXPECT_TRUE(proxy_->DestroySignContext(reinterpret_cast<SignContext*>(std::uintptr_t{context})));

    const std::uint8_t byte = 0;
    for (SignContext* bad : {reinterpret_cast<SignContext*>(std::uintptr_t{context}),  // freed
                             reinterpret_cast<SignContext*>(std::uintptr_t{12345}),    // never given out
                             reinterpret_cast<SignContext*>(certificate)}) {           // a certificate
        std::int32_t code = 0;
        EXPECT_EQ(proxy_->UpdateSign(bad, &byte, 1, 1, &code), kInvalidParameter);
        EXPECT_EQ(code, 120);
    }
    // Freeing an unknown key is acknowledged and does nothing.
    EXPECT_TRUE(proxy_->FreeCertificate(reinterpret_cast<CertificateHandle>(store)));
    // The certificate and store from findCertificate() are still open; the broker gives them back
    // when the plug-in leaves in TearDown.
    EXPECT_CALL(core_, FreeCertificate(kCertificate)).WillOnce(Return(true));
    EXPECT_CALL(core_, CloseCertificateStore(kStore, 0u)).WillOnce(Return(true));
}

// The core may hand out one object twice (reference counted): each handout
// is its own key and is freed once.
TEST_F(DispatcherTest, SameObjectTwiceGetsTwoKeys) {
    // Both finds get kStore and kCertificate from the core, yet the proxy holds four different
    // keys.
    const auto first = findCertificate();
    const auto second = findCertificate();
    EXPECT_NE(first.second, second.second);
    EXPECT_NE(first.first, second.first);
    // Exactly two core frees, one per key. The third free on an already spent key is acknowledged
    // without a core call.
    EXPECT_CALL(core_, FreeCertificate(kCertificate)).Times(2).WillRepeatedly(Return(true));
    EXPECT_TRUE(proxy_->FreeCertificate(first.second));
    EXPECT_TRUE(proxy_->FreeCertificate(second.second));
    EXPECT_TRUE(proxy_->FreeCertificate(second.second));  // already freed: not again
    // Each store key is closed separately at teardown, so the same kStore is closed twice.
    EXPECT_CALL(core_, CloseCertificateStore(kStore, 0u)).Times(2).WillRepeatedly(Return(true));
}

TEST_F(DispatcherTest, BuffersAreBoundedAndStartZeroed) {
    const auto [store, certificate] = findCertificate();
    // More than any reply can carry: not allocated, the core not asked.
    std::uint8_t one = 0;
    // A length of 0xFFFFFFFF is more than a reply can carry. The broker refuses before allocating,
    // and with no expectation set the StrictMock would catch any core call.
    std::uint32_t huge = 0xFFFFFFFF;
    EXPECT_FALSE(proxy_->GetEncodedCertificate(certificate, &one, &huge));

    // A core that claims bytes it never wrote sends zeros, never old memory;
    // and never more than the buffer it was given.
    EXPECT_CALL(core_, CreateVerifyContext(NotNull())).WillOnce(DoAll(SetArgPointee<0>(kVerifyContext), Return(true)));
    VerifyContext* context = nullptr;
    ASSERT_TRUE(proxy_->CreateVerifyContext(&context));
    // The core reports 64 bytes but writes none into a 32-byte buffer. The caller sees length 64,
    // and its 32 bytes, which started as 0xEE, are now zero: the broker's buffer starts zeroed and
    // only 32 bytes are copied back.
    EXPECT_CALL(core_, GetTimestampToken(kVerifyContext, NotNull(), NotNull(), NotNull()))
        .WillOnce(DoAll(SetArgPointee<2>(64u), Return(0u)));
    std::vector<std::uint8_t> buffer(32, 0xEE);
    std::uint32_t length = 32;
    std::int32_t code = -1;
    EXPECT_EQ(proxy_->GetTimestampToken(context, buffer.data(), &length, &code), 0u);
    EXPECT_EQ(length, 64u);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(32, 0));
    EXPECT_CALL(core_, DestroyVerifyContext(kVerifyContext)).WillOnce(Return(true));

    // A refused copy leaves the caller's buffer as it was.
    EXPECT_CALL(core_, GetEncodedCertificate(kCertificate, NotNull(), NotNull())).WillOnce(Return(false));
    // The core refuses the copy, so the caller's 0xEE bytes must stay as they were rather than
    // being overwritten with the broker's zeros.
    std::vector<std::uint8_t> untouched(10, 0xEE);
    length = 10;
    EXPECT_FALSE(proxy_->GetEncodedCertificate(certificate, untouched.data(), &length));
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(10, 0xEE));
    EXPECT_CALL(core_, FreeCertificate(kCertificate)).WillOnce(Return(true));
    EXPECT_CALL(core_, CloseCertificateStore(kStore, 0u)).WillOnce(Return(true));
}

// Files are served only when they are images, so the sandboxed side cannot
// read the user's other files through the broker.
TEST_F(DispatcherTest, ReadFileDataServesImagesOnly) {
    // GetImageSize decides which paths may be read. The key file fails it, so ReadFileData is
    // refused with length left at 0, and the core's ReadFileData is never reached.
    EXPECT_CALL(core_, GetImageSize(testing::StrEq("/home/u/key.pem"), NotNull(), NotNull()))
        .WillRepeatedly(Return(false));
    EXPECT_CALL(core_, GetImageSize(testing::StrEq("/logo.jpg"), NotNull(), NotNull())).WillRepeatedly(Return(true));
    std::uint32_t length = 0;
    EXPECT_FALSE(proxy_->ReadFileData("/home/u/key.pem", nullptr, &length));
    EXPECT_EQ(length, 0u);
    // A null path is refused before the core: neither StrEq expectation can match a null, so a
    // call would fail the strict mock.
    EXPECT_FALSE(proxy_->ReadFileData(nullptr, nullptr, &length));

    // Named like an image, but the bytes read are not one (swapped meanwhile).
    EXPECT_CALL(core_, ReadFileData(testing::StrEq("/logo.jpg"), NotNull(), NotNull()))
        .WillOnce(Invoke([](const char*, std::uint8_t* buffer, std::uint32_t*) {
            std::fill_n(buffer, 4, std::uint8_t{'k'});
            return true;
        }))
        .WillOnce(Invoke([](const char*, std::uint8_t* buffer, std::uint32_t*) {
            const std::uint8_t jpeg[4] = {0xFF, 0xD8, 0xFF, 0xE0};
            std::copy_n(jpeg, 4, buffer);
            return true;
        }));
    std::vector<std::uint8_t> buffer(4, 0xEE);
    length = 4;
    EXPECT_FALSE(proxy_->ReadFileData("/logo.jpg", buffer.data(), &length));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(4, 0xEE));
    EXPECT_TRUE(proxy_->ReadFileData("/logo.jpg", buffer.data(), &length));
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0}));
}

// Checks that every BeginSign argument crosses the channel: the PIN, the window id, the flag, each
// option text and both option numbers. The second call sends a null PIN and default options.
TEST_F(DispatcherTest, SignArgumentsArriveIntact) {
    const std::uint32_t context = createSignContext();
    const auto [store, certificate] = findCertificate();
    SignOptions options;
    options.tspAddress = u"http://tsa.test/";
    options.tspUser = u"tsauser";
    options.tspPassword = u"secret";
    options.useTsp = 1;
    options.tspAuthentication = 1;
    EXPECT_CALL(core_, BeginSign(kCertificate, _, 0x3C00005, 1, _, kSignContext, NotNull()))
        .WillOnce(Invoke([](CertificateHandle, const char16_t* pin, WindowId, std::uint8_t, const SignOptions& o,
                            SignContext*, std::int32_t* code) {
            EXPECT_EQ(std::u16string(pin), u"1234");
            EXPECT_EQ(o.tspAddress.str(), u"http://tsa.test/");
            EXPECT_EQ(o.tspUser.str(), u"tsauser");
            EXPECT_EQ(o.tspPassword.str(), u"secret");
            EXPECT_EQ(o.useTsp, 1);
            EXPECT_EQ(o.tspAuthentication, 1);
            *code = 0;
            return 0u;
        }))
        .WillOnce(Invoke([](CertificateHandle, const char16_t* pin, WindowId, std::uint8_t, const SignOptions& o,
                            SignContext*, std::int32_t* code) {
            EXPECT_EQ(pin, nullptr);
            EXPECT_EQ(o.useTsp, 0);
            *code = 103;
            // A failure result from the core is returned to the plug-in unchanged, together with
            // its code (103).
            return 0x8009000Du;
        }));
    auto* signContext = reinterpret_cast<SignContext*>(std::uintptr_t{context});
    std::int32_t code = -1;
    EXPECT_EQ(proxy_->BeginSign(certificate, u"1234", 0x3C00005, 1, options, signContext, &code), 0u);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(proxy_->BeginSign(certificate, nullptr, 0x3C00005, 1, SignOptions{}, signContext, &code), 0x8009000Du);
    EXPECT_EQ(code, 103);

    // The proxy passes 7 as the fourth argument and the core receives 1, while the data pointer
    // and length 3 pass as given.
    EXPECT_CALL(core_, UpdateSign(kSignContext, NotNull(), 3, 1, NotNull())).WillOnce(Return(0u));
    EXPECT_EQ(proxy_->UpdateSign(signContext, reinterpret_cast<const std::uint8_t*>("abc"), 3, 7, &code), 0u);
    // The core fills the signature blob, and its three bytes are copied back into the caller's
    // blob.
    EXPECT_CALL(core_, FinishSign(kSignContext, 93, NotNull(), NotNull()))
        .WillOnce(Invoke([](SignContext*, std::int32_t, Zarvena::CBlob* signature, std::int32_t*) {
            signature->assign("DER", 3);
            return 0u;
        }));
    Zarvena::CBlob signature;
    EXPECT_EQ(proxy_->FinishSign(signContext, 93, &signature, &code), 0u);
    EXPECT_EQ(signature, Zarvena::CBlob("DER", 3));

    // On leave, the broker gives back what is still open in this order: sign context first, then
    // certificate, then store. InSequence makes any other order fail.
    InSequence order;  // what the plug-in left open goes back: contexts first
    EXPECT_CALL(core_, DestroySignContext(kSignContext)).WillOnce(Return(true));
    EXPECT_CALL(core_, FreeCertificate(kCertificate)).WillOnce(Return(true));
    EXPECT_CALL(core_, CloseCertificateStore(kStore, 0u)).WillOnce(Return(true));
    EXPECT_EQ(leave(), IpcReadFailed);
}

// Six certificate bytes split by lengths 2 and 4, along with the texts and the status, reach the
// dialog as passed, and the action the dialog sets is returned to the caller.
TEST_F(DispatcherTest, PropertiesTextsAndLengthsAreChecked) {
    const std::uint8_t certificates[6] = {1, 2, 3, 4, 5, 6};
    const std::uint32_t lengths[2] = {2, 4};
    const Zarvena::CWStringProxy texts[5] = {u"Ivanov", u"2024", u"Moscow", u"", u"approved"};
    EXPECT_CALL(core_, ShowSignatureProperties(0x11u, NotNull(), 6u, NotNull(), 2u, IsNull(), 0u, NotNull(), 4u, _,
                                               NotNull(), NotNull()))
        .WillOnce(Invoke([](WindowId, const std::uint8_t*, std::uint32_t, const std::uint32_t* l, std::uint32_t,
                            const std::uint8_t*, std::uint32_t, const Zarvena::CWStringProxy* t, std::uint32_t,
                            const Zarvena::CWStringProxy& status, std::int32_t* action, std::int32_t* code) {
            EXPECT_EQ(l[0], 2u);
            EXPECT_EQ(l[1], 4u);
            EXPECT_EQ(t[0].str(), u"Ivanov");
            EXPECT_EQ(t[2].str(), u"Moscow");
            EXPECT_EQ(t[4].str(), u"approved");
            EXPECT_EQ(t[5].str(), u"");
            EXPECT_EQ(status.str(), u"valid");
            *action = 1;
            *code = 0;
            return 0u;
        }));
    std::int32_t action = -1;
    std::int32_t code = -1;
    EXPECT_EQ(proxy_->ShowSignatureProperties(0x11, certificates, 6, lengths, 2, nullptr, 0, texts, 4, u"valid",
                                              &action, &code),
              0u);
    EXPECT_EQ(action, 1);

    // Lengths that point past the certificate bytes never reach the dialog.
    const std::uint32_t overlong[2] = {2, 40};
    EXPECT_EQ(proxy_->ShowSignatureProperties(0x11, certificates, 6, overlong, 2, nullptr, 0, texts, 4, u"valid",
                                              &action, &code),
              kInvalidParameter);
    EXPECT_EQ(code, 120);
}

// The dialog frees what it is given: the keys are spent, the new handles get
// new keys.
TEST_F(DispatcherTest, SelectCertificateSpendsTheKeysItIsGiven) {
    // The dialog receives the core pointers behind the proxy's keys and replaces the certificate
    // with another object. It also returns the TSP address, the two numbers, the logo path and the
    // code through their out-arguments.
    auto [store, certificate] = findCertificate();
    ZvCertificate* chosen = reinterpret_cast<ZvCertificate*>(std::uintptr_t{0xC4051});
    EXPECT_CALL(core_,
                SelectCertificate(0x22u, NotNull(), NotNull(), NotNull(), NotNull(), NotNull(), NotNull(), NotNull()))
        .WillOnce(
            Invoke([&](WindowId, StoreHandle* s, CertificateHandle* c, Zarvena::CWStringProxy* tsp, std::int32_t* cades,
                       std::int32_t* appearance, Zarvena::CStringProxy* logo, std::int32_t* code) {
                EXPECT_EQ(*s, kStore);
                EXPECT_EQ(*c, kCertificate);
                *c = chosen;
                *tsp = u"http://tsa.test/";
                *cades = 5;
                *appearance = 4;
                *logo = "/logo.jpg";
                *code = 0;
                return 0u;
            }));
    const CertificateHandle old = certificate;
    Zarvena::CWStringProxy tsp;
    Zarvena::CStringProxy logo;
    std::int32_t cades = 0, appearance = 0, code = -1;
    EXPECT_EQ(proxy_->SelectCertificate(0x22, &store, &certificate, &tsp, &cades, &appearance, &logo, &code), 0u);
    // The chosen certificate comes back under a new key, and the old certificate key is spent.
    EXPECT_NE(certificate, old);
    EXPECT_EQ(tsp.str(), u"http://tsa.test/");
    EXPECT_EQ(cades, 5);
    EXPECT_EQ(appearance, 4);
    EXPECT_EQ(logo.str(), "/logo.jpg");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(proxy_->FreeCertificate(old));  // spent: the core is not asked
    // At teardown the broker frees the chosen certificate instead of the original one, and closes
    // the store once.
    EXPECT_CALL(core_, FreeCertificate(chosen)).WillOnce(Return(true));
    EXPECT_CALL(core_, CloseCertificateStore(kStore, 0u)).WillOnce(Return(true));
}

TEST_F(DispatcherTest, AboutDialogLanguageRoundTrip) {
    // The index is both input and output: the dialog sees 1 and sets 0, which the caller then
    // reads back.
    EXPECT_CALL(core_, ShowAboutDialog(0x44u, NotNull())).WillOnce(Invoke([](WindowId, std::int32_t* index) {
        EXPECT_EQ(*index, 1);
        *index = 0;
        return true;
    }));
    std::int32_t index = 1;
    EXPECT_TRUE(proxy_->ShowAboutDialog(0x44, &index));
    EXPECT_EQ(index, 0);
}

// A key the broker did not give out never reaches the core, whichever
// operation names it: result-code operations are refused, the others are
// answered with no output, and giving one back is acknowledged.
TEST_F(DispatcherTest, UnknownKeysAreAnsweredByKind) {
    // 4242 was never given out for any kind of object, and no core expectation is set, so the
    // StrictMock shows none of these calls reach the core.
    constexpr std::uintptr_t kUnknown = 4242;
    auto* verifyContext = reinterpret_cast<VerifyContext*>(kUnknown);
    auto* signContext = reinterpret_cast<SignContext*>(kUnknown);
    auto* certificate = reinterpret_cast<CertificateHandle>(kUnknown);
    auto* store = reinterpret_cast<StoreHandle>(kUnknown);
    const Zarvena::CBlob kept("keep", 4);

    std::int32_t code = 0;
    Zarvena::CStringProxy time("kept");
    std::int32_t cades = 7;
    // Refused with code 120. The time text keeps its value while cades is set to 0, so the outputs
    // are not treated alike on refusal.
    EXPECT_EQ(proxy_->BeginVerify(nullptr, 0, nullptr, 0, verifyContext, &time, &cades, &code), kInvalidParameter);
    EXPECT_EQ(code, 120);
    EXPECT_EQ(time.str(), "kept");
    EXPECT_EQ(cades, 0);
    code = 0;
    EXPECT_EQ(proxy_->UpdateVerify(verifyContext, nullptr, 0, 1, &code), kInvalidParameter);
    EXPECT_EQ(code, 120);
    code = 0;
    Zarvena::CBlob signature = kept;
    EXPECT_EQ(proxy_->FinishSign(signContext, 5, &signature, &code), kInvalidParameter);
    EXPECT_EQ(code, 120);
    EXPECT_EQ(signature, kept);

    VerifyResult result{1, 2, 3, 4};
    // Not a result-code operation, so the call succeeds but reports a zeroed result: 1 and 2
    // become 0.
    EXPECT_TRUE(proxy_->GetVerifyResult(verifyContext, &result));
    EXPECT_EQ(result.DigestValidity, 0);
    EXPECT_EQ(result.IdentityStatus, 0);
    Zarvena::CBlob chain = kept;
    Zarvena::CBlob lengths = kept;
    // The chain and lengths blobs keep their contents, while the certificate text below is
    // emptied.
    EXPECT_TRUE(proxy_->GetCertificateChain(certificate, &chain, &lengths));
    EXPECT_EQ(chain, kept);
    EXPECT_EQ(lengths, kept);
    Zarvena::CWStringProxy text(u"old");
    EXPECT_TRUE(proxy_->GetCertificateText(certificate, "CN", &text));
    EXPECT_EQ(text.str(), u"");

    // Giving back an unknown key of any kind is acknowledged with true and does nothing.
    EXPECT_TRUE(proxy_->DestroyVerifyContext(verifyContext));
    EXPECT_TRUE(proxy_->DestroySignContext(signContext));
    EXPECT_TRUE(proxy_->FreeCertificate(certificate));
    EXPECT_TRUE(proxy_->CloseCertificateStore(store, 0));
}

}  // namespace
