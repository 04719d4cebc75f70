// The signing road: script parameters, the interactive choice, the
// certificate list, and the signature value over the streamed bytes.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "PluginFixture.h"
#include "ZarvenaPDF/ChunkFeeder.h"
#include "ZarvenaPDF/NoteChannels.h"
#include "ZarvenaPDF/RunOnWorker.h"
#include "zvlib/LastError.h"

namespace plugintest {
namespace {

// Script-signing fixture: by the end of SetUp the handler has begun operations 13 and 1 and
// performed operation 1 with a certificate parameter, so each test starts with a certificate held,
// which the size-query test confirms without calling GetSigProperties.
class Signing : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        // A script signing: operation 13 and 1 without user interface.
        handler->BeginOperation(nullptr, nullptr, 13, nullptr, nullptr, 0);
        handler->BeginOperation(nullptr, nullptr, 1, nullptr, nullptr, 0);
        parameters = host.dict();
        // The end user's certificate goes in as hex text under "binary" in a nested dictionary; if
        // PerformOperation does not return 1, SetUp stops and the test fails before its body runs.
        host.putText(host.putDict(*parameters, "oEndUserSignCert"), "binary", u"3003020105");
        ASSERT_EQ(handler->PerformOperation(nullptr, 1, FakeHost::asDict(parameters), 0), 1);
    }

    // Builds a fresh request on every call, with size set to the struct's own size, over the
    // fixture's dictionaries and the host double's document; with no widget given, the request
    // carries none.
    ZvSigPropertiesRequest properties(ZvObj* widget = nullptr) {
        ZvSigPropertiesRequest r{};
        r.size = sizeof r;
        r.parameters = FakeHost::asDict(parameters);
        r.certificates = FakeHost::asDict(certificates);
        r.document = FakeHost::document();
        r.widget = widget;
        r.appearance = FakeHost::asDict(appearance);
        return r;
    }
    std::int32_t getProperties(ZvObj* widget = nullptr) {
        // Kept in a member so the test can read back what the handler writes into it (dialogMode,
        // hostDialogShown, the filled certificate list) after the call.
        request = properties(widget);
        return handler->GetSigProperties(nullptr, &request);
    }
    // compute = 1 asks for the signature itself, read from the source's chunks; the size-query
    // test sets 0 instead and gets only a length.
    std::int32_t sign(FakeSource& source) {
        value = ZvSigValueRequest{};
        value.size = sizeof value;
        value.compute = 1;
        value.data = FakeHost::asSource(&source);
        return handler->GetSigValue(nullptr, &value);
    }
    void TearDown() override {
        // A successful signing leaves a buffer in value.value for the host to take back; failure
        // cases leave it null, so nothing is released for them.
        if (value.value != nullptr) host.release(value.value);
        PluginFixture::TearDown();
    }

    FakeDict* parameters = nullptr;
    // These initialisers use host, which is safe here because base-class members are constructed
    // before the derived class's members.
    FakeDict* certificates = host.dict();
    FakeDict* appearance = host.dict();
    ZvSigPropertiesRequest request{};
    ZvSigValueRequest value{};
};

// One script setup of cadesType and timeStamp, with what the engine should hold afterwards;
// engineType -1 is the value the engine keeps when nothing is taken, as the absent case shows.
struct CadesCase {
    const char* name;
    void (*arrange)(FakeHost&, FakeDict&);
    std::int32_t engineType;
    std::uint8_t useTsp;
    std::u16string address;
    std::u16string scriptMessage;  // empty: none, and the certificate list is filled
};

// Traces: 1.9 is read as form 1; 0.5 becomes 0 and a text "5" also 0, both "not defined"; 2 is
// stored but rejected; NaN and 1e300 are rejected and leave the engine at -1; a time-stamp address
// is taken for forms 5 and 93 but ignored for form 1.
const CadesCase kCadesCases[] = {
    {"bes_from_1_9", [](FakeHost& h, FakeDict& p) { h.putNumber(p, "cadesType", 1.9); }, 1, 0, u"", u""},
    {"t_with_service",
     [](FakeHost& h, FakeDict& p) {
         h.putNumber(p, "cadesType", 5);
         h.putText(p, "timeStamp", u"http://tsa.example/tsp");
     },
     5, 1, u"http://tsa.example/tsp", u""},
    {"t_without_service", [](FakeHost& h, FakeDict& p) { h.putNumber(p, "cadesType", 5); }, 5, 0, u"", u""},
    {"xlong_with_service",
     [](FakeHost& h, FakeDict& p) {
         // Stored as an integer rather than a double, so both number kinds must be accepted as
         // cadesType.
         h.putInteger(p, "cadesType", 93);
         h.putText(p, "timeStamp", u"http://tsa.example/x");
     },
     93, 1, u"http://tsa.example/x", u""},
    {"bes_ignores_time_stamp",
     [](FakeHost& h, FakeDict& p) {
         h.putNumber(p, "cadesType", 1);
         h.putText(p, "timeStamp", u"http://tsa.example/");
     },
     1, 0, u"", u""},
    {"two_is_unsupported", [](FakeHost& h, FakeDict& p) { h.putNumber(p, "cadesType", 2); }, 2, 0, u"",
     u"Указанный формат подписи не поддерживается."},
    {"zero_is_not_defined", [](FakeHost& h, FakeDict& p) { h.putNumber(p, "cadesType", 0.5); }, 0, 0, u"",
     u"Формат подписи не определен."},
    {"text_is_not_defined", [](FakeHost& h, FakeDict& p) { h.putText(p, "cadesType", u"5"); }, 0, 0, u"",
     u"Формат подписи не определен."},
    {"not_a_number_is_unsupported",
     [](FakeHost& h, FakeDict& p) { h.putNumber(p, "cadesType", std::numeric_limits<double>::quiet_NaN()); }, -1, 0,
     u"", u"Указанный формат подписи не поддерживается."},
    {"huge_is_unsupported", [](FakeHost& h, FakeDict& p) { h.putNumber(p, "cadesType", 1e300); }, -1, 0, u"",
     u"Указанный формат подписи не поддерживается."},
    {"absent_keeps_the_engines", [](FakeHost&, FakeDict&) {}, -1, 0, u"", u""},
};

// Parameterised over kCadesCases; CaseName gives each instance its case's name.
class ScriptCades : public Signing, public ::testing::WithParamInterface<CadesCase> {};

TEST_P(ScriptCades, ReadsTheFormAndTheTimeStampService) {
    const CadesCase& c = GetParam();
    c.arrange(host, *parameters);
    // The call reports 1 even when the form is rejected; the rejection is written to the script
    // instead.
    EXPECT_EQ(getProperties(), 1);
    EXPECT_EQ(engine().cadesType, c.engineType);
    EXPECT_EQ(engine().useTsp, c.useTsp);
    EXPECT_EQ(engine().tspAddress, c.address);
    if (c.scriptMessage.empty()) {
        EXPECT_TRUE(host.scripts.empty());
        // One certificate, the one performed in SetUp; a script signing asks for dialog mode 1 and
        // shows no host dialog.
        EXPECT_EQ(host.dictCount(request.certificates), 1);
        EXPECT_EQ(request.dialogMode, 1);
        EXPECT_EQ(request.hostDialogShown, 0);
    } else {
        EXPECT_EQ(host.lastScript(), errorLine(c.scriptMessage));
        // On a rejected form the certificate list stays empty, so no signing can follow.
        EXPECT_EQ(host.dictCount(request.certificates), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptCades, ::testing::ValuesIn(kCadesCases), CaseName());

TEST_F(Signing, PasswordAndCertificateChain) {
    host.putNumber(*parameters, "cadesType", 1);
    host.putText(*parameters, "password", u"пароль");
    // The fake core hands back a two-certificate chain; each is stored under its index as a key.
    core.chain = {{0x30, 0x0A}, {0x30, 0x0B, 0x0C}};
    ASSERT_EQ(getProperties(), 1);
    EXPECT_EQ(engine().password, u"пароль");
    // The chain's first certificate replaces the encoding under "0".
    const auto first = host.getBinary(request.certificates, "0");
    const auto second = host.getBinary(request.certificates, "1");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Bytes(first->begin(), first->end()), (Bytes{0x30, 0x0A}));
    EXPECT_EQ(Bytes(second->begin(), second->end()), (Bytes{0x30, 0x0B, 0x0C}));

    // An empty password clears the stored one rather than keeping "пароль"; liveMemory 0 shows
    // that every host allocation made for the list was freed.
    host.putText(*parameters, "password", u"");
    ASSERT_EQ(getProperties(), 1);
    EXPECT_TRUE(engine().password.empty());
    EXPECT_EQ(host.liveMemory, 0);
}

// Filling fails two ways: the core cannot encode the certificate (message 118) or the host cannot
// allocate; each ends as a script line with the list left empty.
TEST_F(Signing, CertificateThatCannotBeEncodedOrStoredGoesToTheScript) {
    core.encodeOk = false;
    ASSERT_EQ(getProperties(), 1);
    EXPECT_EQ(host.lastScript(), errorLine(text(118)));
    core.encodeOk = true;
    host.failAllocations = true;
    ASSERT_EQ(getProperties(), 1);
    // The two message sentences are joined without a space, and the test pins that exact text.
    EXPECT_EQ(host.lastScript(), errorLine(u"A memory allocation error.Signing was aborted."));
    EXPECT_EQ(host.dictCount(request.certificates), 0);
}

TEST_F(Signing, WithoutCertificateNothingIsFilled) {
    // Re-registering drops the certificate performed in SetUp; with only operation 13 begun,
    // nothing is filled and the dialog mode stays 0.
    handler->UnregisterHandler();
    ASSERT_TRUE(handler->RegisterHandler());
    handler->BeginOperation(nullptr, nullptr, 13, nullptr, nullptr, 0);
    ASSERT_EQ(getProperties(), 1);
    EXPECT_EQ(host.dictCount(request.certificates), 0);
    EXPECT_EQ(request.dialogMode, 0);
}

// Each expected core update as (length, final).
struct ChunkCase {
    const char* name;
    std::vector<std::uint32_t> chunks;
    std::vector<std::pair<std::uint32_t, bool>> updates;  // length, final
};

// Traces: 8192+8192+10 is one update of 16394; kChunkSize-10 then 20 fills one chunk and leaves
// 10, which join the 5 for a final 15; a chunk completed exactly by the last piece is itself
// final, while full chunks followed by more data are not.
const ChunkCase kChunkCases[] = {
    {"one_chunk_of_100", {100}, {{100, true}}},
    {"no_chunk", {}, {{0, true}}},
    // The host's pieces are gathered into chunks of kChunkSize: one hand-over
    // for a small document.
    {"small_pieces_gathered", {8192, 8192, 10}, {{16394, true}}},
    {"empty_piece_between", {8192, 0, 5}, {{8197, true}}},
    {"empty_piece_last", {7, 0}, {{7, true}}},
    {"full_chunks_pass_whole",
     {zv::plugin::kChunkSize, zv::plugin::kChunkSize, 1},
     {{zv::plugin::kChunkSize, false}, {zv::plugin::kChunkSize, false}, {1, true}}},
    {"piece_split_across_chunks", {zv::plugin::kChunkSize - 10, 20, 5}, {{zv::plugin::kChunkSize, false}, {15, true}}},
    {"exactly_one_chunk_in_pieces", {zv::plugin::kChunkSize - 1, 1}, {{zv::plugin::kChunkSize, true}}},
};

class Chunks : public Signing, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(Chunks, StreamEveryChunkOnItsOwnWorker) {
    host.putNumber(*parameters, "cadesType", 1);
    ASSERT_EQ(getProperties(), 1);
    FakeSource source;
    std::uint8_t next = 0;
    // A wrapping byte counter numbers the data, so a dropped, repeated or reordered byte shows in
    // the comparison below.
    for (std::uint32_t n : GetParam().chunks) {
        Bytes chunk(n);
        for (auto& b : chunk) b = next++;
        source.chunks.push_back(chunk);
    }
    ASSERT_EQ(sign(source), 1);
    ASSERT_EQ(core.updates.size(), GetParam().updates.size());
    Bytes streamed;
    for (std::size_t i = 0; i < core.updates.size(); ++i) {
        EXPECT_EQ(core.updates[i].data.size(), GetParam().updates[i].first) << i;
        EXPECT_EQ(core.updates[i].final, GetParam().updates[i].second) << i;
        // Every update runs off the test thread.
        EXPECT_NE(core.updates[i].thread, std::this_thread::get_id());
        streamed.insert(streamed.end(), core.updates[i].data.begin(), core.updates[i].data.end());
    }
    Bytes expected;
    for (const auto& c : source.chunks) expected.insert(expected.end(), c.begin(), c.end());
    EXPECT_EQ(streamed, expected);
    // The handler never asks the source for more than one chunk at a time.
    EXPECT_LE(source.largestRequest, zv::plugin::kChunkSize);
    EXPECT_NE(core.beginSignThread, std::this_thread::get_id());
    EXPECT_NE(core.finishSignThread, std::this_thread::get_id());
    // The form read from the parameters, 1 here, reaches the finishing call.
    EXPECT_EQ(core.finishedCadesType, 1);
    ASSERT_EQ(value.length, core.signature.size());
    EXPECT_EQ(Bytes(static_cast<std::uint8_t*>(value.value), static_cast<std::uint8_t*>(value.value) + value.length),
              core.signature);
    // Released however it ends: certificate, context, appearance; the wait
    // cursor shown while the workers ran and hidden at the end.
    EXPECT_EQ(engine().certificate, nullptr);
    EXPECT_EQ(core.liveCertificates, 0);
    EXPECT_EQ(core.liveSignContexts, 0);
    // Cursor history: the first entry shows the wait cursor and the last hides it.
    ASSERT_FALSE(host.cursor.empty());
    EXPECT_TRUE(host.cursor.front());
    EXPECT_FALSE(host.cursor.back());
}

INSTANTIATE_TEST_SUITE_P(Cases, Chunks, ::testing::ValuesIn(kChunkCases), CaseName());

// With compute 0 the handler only reports a fixed length: the preset 99 is overwritten, the source
// is never read (next stays 0), no PIN is asked for, and the certificate is kept for the signing
// that follows.
TEST_F(Signing, SizeQueryNeverTouchesTheData) {
    FakeSource source;
    source.chunks = {{1, 2, 3}};
    value.size = sizeof value;
    value.compute = 0;
    value.data = FakeHost::asSource(&source);
    value.length = 99;
    ASSERT_EQ(handler->GetSigValue(nullptr, &value), 1);
    EXPECT_EQ(value.length, 51200u);
    EXPECT_EQ(source.next, 0u);
    EXPECT_TRUE(core.pins.empty());
    EXPECT_NE(engine().certificate, nullptr);
}

// Form 5 with an address turns the time stamp on; the password reaches the core as the PIN exactly
// once.
TEST_F(Signing, OptionsPinAndParentReachBeginSign) {
    host.putNumber(*parameters, "cadesType", 5);
    host.putText(*parameters, "timeStamp", u"http://tsa.example/");
    host.putText(*parameters, "password", u"1234");
    ASSERT_EQ(getProperties(), 1);
    FakeSource source;
    ASSERT_EQ(sign(source), 1);
    ASSERT_EQ(core.pins.size(), 1u);
    EXPECT_EQ(core.pins[0], u"1234");
    EXPECT_EQ(core.signOptions[0].useTsp, 1);
    EXPECT_EQ(core.signOptions[0].tspAddress.str(), u"http://tsa.example/");
    EXPECT_EQ(core.interactiveFlags[0], 0);
    EXPECT_EQ(core.signParents[0], 0u) << "a script signing has no parent window";
    EXPECT_EQ(core.finishedCadesType, 5);
}

// arrange makes the fake core fail at one call; updates is how many update calls happen before
// signing stops.
struct FailureCase {
    const char* name;
    void (*arrange)(FakeCore&);
    std::size_t updates;
    std::u16string message;
    std::uint32_t systemError;  // handed on as ErrorInfo.Code; 0: no code line
};

// Traces: a failed begin makes no updates; failUpdateAt = 1 fails the second of three; finish
// failures come after all three. A code with no system error gives a bare message and no code
// line. The script text has its line feeds removed, hence "---[".
const FailureCase kFailureCases[] = {
    {"begin_sign",
     [](FakeCore& c) {
         c.beginSignResult = 0x80090016;
         c.beginSignCode = 103;
     },
     0, u"A private key container access is fail.---[0x80090016]Some error.", 0x80090016},
    {"second_update", [](FakeCore& c) { c.failUpdateAt = 1; }, 2,
     u"Can't get a signature.---[0x80090008]Invalid algorithm specified.", 0x80090008},
    {"finish_code_alone", [](FakeCore& c) { c.finishCode = 107; }, 3, u"Size of signature is too long.", 0},
    {"finish_time_stamp",
     [](FakeCore& c) {
         c.finishResult = 0x80090008;
         c.finishCode = 131;
     },
     3, u"Time stamp value is incorrect.---[0x80090008]Invalid algorithm specified.", 0x80090008},
};

class SigningFailure : public Signing, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SigningFailure, ReportsTheFailingCallAndReleasesEverything) {
    host.putNumber(*parameters, "cadesType", 1);
    ASSERT_EQ(getProperties(), 1);
    GetParam().arrange(core);
    FakeSource source;
    // Two full chunks and 3 bytes give three updates when nothing fails.
    source.chunks = {Bytes(zv::plugin::kChunkSize, 1), Bytes(zv::plugin::kChunkSize, 2), Bytes(3, 3)};
    ASSERT_EQ(sign(source), 1);
    EXPECT_EQ(core.updates.size(), GetParam().updates);
    EXPECT_EQ(value.value, nullptr);
    EXPECT_EQ(value.length, 0u);
    // The last script lines must be the message line, then the decimal code line when a system
    // error exists; only the tail is compared, since earlier lines may come before them.
    std::vector<std::string> lines{errorLine(GetParam().message)};
    if (GetParam().systemError != 0) lines.push_back(zv::plugin::errorCodeLine(GetParam().systemError));
    ASSERT_GE(host.scripts.size(), lines.size());
    EXPECT_EQ(
        std::vector<std::string>(host.scripts.end() - static_cast<std::ptrdiff_t>(lines.size()), host.scripts.end()),
        lines);
    // Certificate, sign context and host memory are all released on failure too.
    EXPECT_EQ(core.liveCertificates, 0);
    EXPECT_EQ(core.liveSignContexts, 0);
    EXPECT_EQ(host.liveMemory, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SigningFailure, ::testing::ValuesIn(kFailureCases), CaseName());

TEST_F(Signing, AlertsWhenTheUserSigns) {
    // Last argument 1 begins a user signing: errors become alerts rather than script lines.
    handler->BeginOperation(nullptr, nullptr, 1, nullptr, nullptr, 1);
    host.putNumber(*parameters, "cadesType", 1);
    ASSERT_EQ(getProperties(), 1);
    EXPECT_EQ(request.dialogMode, 2);
    EXPECT_EQ(request.hostDialogShown, 1);
    core.beginSignResult = 0x8010006B;
    core.beginSignCode = 103;
    FakeSource source;
    ASSERT_EQ(sign(source), 1);
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].first, u"Zarvena PDF");
    // Unlike the script line, the alert keeps its line feeds around the separator and the system
    // error.
    EXPECT_EQ(host.alerts[0].second, text(103) + u"\n\n---\n[0x8010006B]\nSome error.");
    // A user signing hands beginSign a non-zero parent window, where the script case gets 0.
    EXPECT_EQ(core.signParents[0], 42u);
}

// The interactive road: the core's certificate dialog chooses.
class Interactive : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        // The user signs: no script operation, the handler's defaults.
        handler->BeginOperation(nullptr, nullptr, 1, nullptr, nullptr, 1);
    }
    // Unlike Signing's request, size is left at zero here, and the widget is a 200 by 100
    // rectangle from the host double.
    std::int32_t getProperties() {
        request = ZvSigPropertiesRequest{};
        request.parameters = FakeHost::asDict(parameters);
        request.certificates = FakeHost::asDict(host.dict());
        request.widget = host.widget(0, 0, 200, 100);
        request.appearance = FakeHost::asDict(appearance);
        return handler->GetSigProperties(nullptr, &request);
    }
    FakeDict* parameters = host.dict();
    FakeDict* appearance = host.dict();
    ZvSigPropertiesRequest request{};
};

// The fake core's dialog picks form 5 with its own time-stamp address, overriding the parameters'
// form 1 and address.
TEST_F(Interactive, DialogChoiceWinsOverScriptParameters) {
    host.putText(*parameters, "timeStamp", u"http://ignored/");
    host.putNumber(*parameters, "cadesType", 1);
    ASSERT_EQ(getProperties(), 1);
    EXPECT_EQ(engine().cadesType, 5);
    EXPECT_EQ(engine().useTsp, 1);
    EXPECT_EQ(engine().tspAddress, u"http://tsp.example/");
    EXPECT_EQ(host.dictCount(request.certificates), 1);
    EXPECT_TRUE(host.alerts.empty());
    // The appearance dictionary gets no "type" unless the dialog chooses an appearance.
    EXPECT_FALSE(host.dictKnown(FakeHost::asDict(appearance), "type"));
}

TEST_F(Interactive, StatutoryChoiceBuildsTheStampAndMayHideTheHostDialog) {
    // Appearance choice 4 fills the appearance dictionary and three engine entries; showHostWindow
    // 0 keeps dialog mode 2 but hides the host's own dialog.
    core.selectAppearance = 4;
    core.showHostWindow = 0;
    ASSERT_EQ(getProperties(), 1);
    EXPECT_EQ(host.getString(FakeHost::asDict(appearance), "type"), "ZarvenaAP");
    EXPECT_EQ(engine().appearance.entries().size(), 3u);
    EXPECT_EQ(request.dialogMode, 2);
    EXPECT_EQ(request.hostDialogShown, 0);
}

TEST_F(Interactive, NoDocumentOrCancelledDialogIsAnAlert) {
    // Without a document the handler alerts and still returns 1.
    host.hasDocument = false;
    ASSERT_EQ(getProperties(), 1);
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].second, u"There is no PDF document loaded in Acrobat.");

    host.hasDocument = true;
    core.selectResult = 0x80090027;
    core.selectCode = 120;
    ASSERT_EQ(getProperties(), 1);
    ASSERT_EQ(host.alerts.size(), 2u);
    // rfind at position 0 checks that the alert starts with the message and the formatted system
    // error.
    EXPECT_EQ(host.alerts[1].second.rfind(text(120) + u"\n\n---\n[0x80090027]\n", 0), 0u);
    // A cancelled dialog leaves the list empty and, on the interactive road, writes nothing to the
    // script.
    EXPECT_EQ(host.dictCount(request.certificates), 0);
    EXPECT_TRUE(host.scripts.empty());
}

}  // namespace
}  // namespace plugintest

// A core call that outlasts the event interval leaves the host's events
// handled and the wait cursor shown, then hidden.
TEST(RunOnWorkerTest, HostEventsAreHandledWhileALongCoreCallRuns) {
    plugintest::FakeHost host;
    // The worker sleeps 100 ms, and RunOnWorker hands back its step unchanged.
    const zv::plugin::CoreStep step = zv::plugin::RunOnWorker(host, [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return zv::plugin::CoreStep{5, 120};
    });
    EXPECT_EQ(step.systemError, 5u);
    EXPECT_EQ(step.messageCode, 120);
    // A positive eventRounds shows the host's events were handled while the caller waited.
    EXPECT_GT(host.eventRounds, 0);
    ASSERT_FALSE(host.cursor.empty());
    EXPECT_TRUE(host.cursor.front());
    EXPECT_FALSE(host.cursor.back());
}

// Core calls share one worker thread, each starting with a clear last
// error; a call made while the worker is busy (from the host's events, or
// here from the call itself) gets a thread of its own instead of waiting
// for a worker that waits for it.
TEST(RunOnWorkerTest, CallsShareTheWorkerAndANestedCallRunsBesideIt) {
    plugintest::FakeHost host;
    std::thread::id first;
    std::thread::id second;
    zv::plugin::RunOnWorker(host, [&] {
        first = std::this_thread::get_id();
        // Sets last error 77 on the worker; the next call on the same thread reads 0, so the error
        // is cleared before each call.
        Zarvena::setLastError(77);
        return zv::plugin::CoreStep{};
    });
    const zv::plugin::CoreStep step = zv::plugin::RunOnWorker(host, [&] {
        second = std::this_thread::get_id();
        return zv::plugin::CoreStep{Zarvena::getLastError(), 0};
    });
    EXPECT_EQ(first, second);
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_EQ(step.systemError, 0u);

    std::thread::id nested;
    plugintest::FakeHost innerHost;  // pumped by the outer call's thread, not the test's
    const zv::plugin::CoreStep outer = zv::plugin::RunOnWorker(host, [&] {
        // Called from inside the worker while it is busy: this runs on a thread of its own, and
        // the value it returns reaches the outer call.
        const zv::plugin::CoreStep inner = zv::plugin::RunOnWorker(innerHost, [&] {
            nested = std::this_thread::get_id();
            return zv::plugin::CoreStep{3, 4};
        });
        // 3 + 10 gives the 13 checked below.
        return zv::plugin::CoreStep{inner.systemError + 10, inner.messageCode};
    });
    EXPECT_EQ(outer.systemError, 13u);
    EXPECT_EQ(outer.messageCode, 4);
    EXPECT_NE(nested, first);
}
