// The batch engine when runs are stopped, documents refuse every further
// one, names are hostile and outputs wait for their flush; the JSON
// verification report. Against the recording test double of the host.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "BatchTestSupport.h"
#include "FakeHost.h"
#include "RecordingObserver.h"
#include "batch/BatchEngine.h"
#include "batch/BatchError.h"
#include "batch/BatchTexts.h"
#include "batch/DisplayText.h"
#include "batch/TemporaryOutput.h"
#include "zvlib/SystemErrorText.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

using namespace batchtest;
using zv::batch::BatchEngine;
using zv::batch::BatchSettings;
using zv::batch::ScriptResult;
namespace win = Zarvena::win;

namespace {

// Each document's content is this text followed by its own name, so outputs and inputs can be told
// apart.
const std::string kPdf = "%PDF-1.4\nsource document\n%%EOF\n";
// The log line written after a document is signed.
const std::string kSigned = "[+] Документ подписан.";

std::u16string u(const fs::path& p) { return Zarvena::text::utf8ToUtf16(p.string()); }
std::string utf8(const std::u16string& s) { return Zarvena::text::utf16ToUtf8(s); }
// A failure text as the log shows it, with the "[-] " prefix.
std::string line(const char16_t* text) { return "[-] " + utf8(text); }

// The temporaries in a folder.
std::vector<std::string> temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& name : names(folder))
        if (zv::batch::temporaryOwner(name)) found.push_back(name);
    return found;
}

// The final names ("*.pdf") in a folder.
std::vector<std::string> documents(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& name : names(folder))
        if (!zv::batch::temporaryOwner(name)) found.push_back(name);
    return found;
}

class BatchSafety : public ::testing::Test {
protected:
    // Only the input, output and error folders are made here; the engine has to create logs_
    // itself.
    void SetUp() override {
        for (const auto& d : {in_, out_, err_}) fs::create_directories(d);
    }
    BatchSettings signSettings() {
        BatchSettings s;
        s.DirInForSign = u(in_);
        s.DirTrueForSign = u(out_);
        s.DirFalseForSign = u(err_);
        s.DirLog = u(logs_);
        s.CadesType = 1;
        s.AppearanceType = 2;
        s.Observer = &observer_;
        return s;
    }
    BatchSettings verifySettings() {
        BatchSettings s;
        s.DirInForVerify = u(in_);
        s.DirTrueForVerify = u(out_);
        s.DirFalseForVerify = u(err_);
        s.DirLog = u(logs_);
        s.CadesType = 1;
        s.VerifyAll = 1;
        s.Observer = &observer_;
        return s;
    }
    // Prepare must come before Run. count is an output set by the run, and tests start it at -1 so
    // that a run which never sets it shows up.
    std::uint32_t run(bool signing, const BatchSettings& s, std::int32_t& count) {
        if (signing) {
            engine_.PrepareSign(s);
            return engine_.RunSign(count);
        }
        engine_.PrepareVerify(s);
        return engine_.RunVerify(count);
    }
    void document(const std::string& name) { writeFile(in_ / name, kPdf + name); }
    // The lines of the only .log file in logs_.
    std::vector<std::string> log() { return logLines(logFile(logs_)); }

    Scratch scratch_;
    fs::path in_ = scratch_ / "in", out_ = scratch_ / "out", err_ = scratch_ / "err", logs_ = scratch_ / "logs";
    FakeHost host_;
    RecordingObserver observer_;
    // Declared after host_, so the factory is taken from a host that is already built.
    BatchEngine engine_{host_.factory()};
};

TEST_F(BatchSafety, SigningWorksOnAHiddenTemporaryThatTakesItsNameOnlyAfterTheFlush) {
    for (const auto* n : {"a.pdf", "b.pdf", "c.pdf"}) document(n);
    // b.pdf's script answers false, so it fails and, with IgnoreErrors set, is skipped.
    host_.byName["b.pdf"].results = {ScriptResult::of(false)};
    // While a document is signed, the folder holds no final name of a
    // document not yet flushed.
    std::vector<std::vector<std::string>> seen;
    // Called during every host call; it records which final names out_ holds at that moment.
    host_.onCall = [&](const std::string&) { seen.push_back(documents(out_)); };
    BatchSettings s = signSettings();
    s.IgnoreErrors = 1;
    std::int32_t count = -1;
    EXPECT_EQ(run(true, s, count), 0u);
    // Two documents succeed: a.pdf and c.pdf.
    EXPECT_EQ(count, 2);

    // Every file the host opened is a temporary in out_, never a name ending in .pdf.
    for (const fs::path& opened : host_.openedPaths) {
        EXPECT_EQ(opened.parent_path(), out_) << "signed outside the output folder";
        EXPECT_TRUE(zv::batch::temporaryOwner(opened.filename().string())) << opened;
        EXPECT_NE(opened.extension(), ".pdf");
    }
    // Even during c.pdf's call, after a.pdf was signed, out_ held no final name, so signed outputs
    // get their names only when they are flushed.
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{}, {}, {}}));
    EXPECT_EQ(documents(out_), (std::vector<std::string>{"a.pdf", "c.pdf"}));
    EXPECT_EQ(temporaries(out_), std::vector<std::string>{}) << "a failed document's copy stayed";
    // The host double adds kSignedMarker to the signed copy, while the input stays unchanged.
    EXPECT_EQ(readFile(out_ / "a.pdf"), kPdf + "a.pdf" + kSignedMarker);
    EXPECT_EQ(readFile(in_ / "a.pdf"), kPdf + "a.pdf");
}

TEST_F(BatchSafety, OutputsArePlacedInGroupsOfThePolicy) {
    for (const auto* n : {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}) document(n);
    // Outputs are placed two at a time, and the one-hour limit cannot run out during the test.
    // Counts taken at each call: before a and b 0, at c 2 (a and b placed), at d 2, at e 4, and
    // all five once the run ends.
    engine_.setOutputPolicy({2, std::chrono::hours(1)});
    std::vector<std::size_t> placed;
    host_.onCall = [&](const std::string&) { placed.push_back(documents(out_).size()); };
    std::int32_t count = -1;
    EXPECT_EQ(run(true, signSettings(), count), 0u);
    EXPECT_EQ(placed, (std::vector<std::size_t>{0, 0, 2, 2, 4}));
    EXPECT_EQ(documents(out_).size(), 5u);
}

TEST_F(BatchSafety, TemporariesOfRunsThatAreGoneAreRemovedAndALiveRunsStay) {
    document("a.pdf");
    // A process that has ended, and this one, which lives.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    // Temporary names have the form .zvpdf-<pid>-<counter>.partial; dead uses the reaped child's
    // pid and alive uses this process's pid.
    const std::string dead = ".zvpdf-" + std::to_string(child) + "-7.partial";
    const std::string alive = ".zvpdf-" + std::to_string(::getpid()) + "-999999.partial";
    for (const fs::path& folder : {out_, err_}) {
        writeFile(folder / dead, "half a document");
        writeFile(folder / alive, "a live run's document");
        // Does not fit the pid-counter form, so it must be left alone.
        writeFile(folder / ".zvpdf-notes.partial", "not ours");
    }
    std::int32_t count = -1;
    EXPECT_EQ(run(true, signSettings(), count), 0u);
    for (const fs::path& folder : {out_, err_}) {
        EXPECT_FALSE(fs::exists(folder / dead)) << folder;
        EXPECT_TRUE(fs::exists(folder / alive)) << folder;
        EXPECT_TRUE(fs::exists(folder / ".zvpdf-notes.partial")) << folder;
    }
}

TEST(TemporaryOutput, NamesAreOursOnlyWhenWhole) {
    // temporaryPath names a temporary after this process, so its owner must be getpid().
    const auto name = zv::batch::temporaryPath("/x").filename().string();
    EXPECT_EQ(zv::batch::temporaryOwner(name), ::getpid()) << name;
    // Each of these is rejected: no counter, a negative pid, a counter that is not a number, no
    // leading dot, an extra extension, pid 0, and a pid too large to be one.
    for (const char* other : {".zvpdf-12.partial", ".zvpdf--1-2.partial", ".zvpdf-12-x.partial", "zvpdf-12-3.partial",
                              ".zvpdf-12-3.partial.pdf", ".zvpdf-0-3.partial", ".zvpdf-99999999999999-3.partial"})
        EXPECT_FALSE(zv::batch::temporaryOwner(other)) << other;
}

class StopRequest : public BatchSafety, public ::testing::WithParamInterface<bool> {};

TEST_P(StopRequest, EndsTheRunAfterTheDocumentInHandWithCancelled) {
    const bool signing = GetParam();
    for (const auto* n : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) document(n);
    bool stop = false;
    // The stop comes while b.pdf is in the host.
    host_.onCall = [&](const std::string& name) { stop = stop || name == "b.pdf"; };
    engine_.setStopRequest([&] { return stop; });
    BatchSettings s = signing ? signSettings() : verifySettings();
    s.IgnoreErrors = 1;  // a stop is a failure all the same
    std::int32_t count = -1;
    // The run returns ERROR_CANCELLED even though IgnoreErrors is set.
    EXPECT_EQ(run(signing, s, count), win::ERROR_CANCELLED);
    EXPECT_EQ(count, 2);
    const std::string done = signing ? kSigned : "[+] Подпись с заданными параметрами существует и верна.";
    // The log holds each finished document's name and outcome line, then a single interrupted
    // line.
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", done, "b.pdf", done, line(zv::batch::texts::kInterrupted)}));
    EXPECT_EQ(documents(out_), (std::vector<std::string>{"a.pdf", "b.pdf"})) << "finished documents are kept";
    EXPECT_EQ(temporaries(out_), std::vector<std::string>{});
    // The host made only two documents, so c.pdf and d.pdf were never opened.
    EXPECT_EQ(host_.created, 2);
    for (const auto* n : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) EXPECT_EQ(readFile(in_ / n), kPdf + n);
}

// Names the two cases Sign and Verify.
INSTANTIATE_TEST_SUITE_P(Runs, StopRequest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? std::string("Sign") : std::string("Verify"); });

// Answers that no further document could get past.
struct RefusalCase {
    const char* name;
    std::uint32_t code;
};

class RefusedPin : public BatchSafety, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedPin, IsTriedOnceAndEndsTheRunEvenWhenSkippingErrors) {
    for (const auto* n : {"a.pdf", "b.pdf", "c.pdf"}) document(n);
    // b.pdf gets a single coded message; when it is used up, the run must already have stopped.
    host_.byName["b.pdf"].results = {ScriptResult::message(u"Неверный PIN-код", GetParam().code)};
    BatchSettings s = signSettings();
    s.IgnoreErrors = 1;
    std::int32_t count = -1;
    EXPECT_EQ(run(true, s, count), GetParam().code);
    EXPECT_EQ(count, 1);
    // Two calls in all, one for a.pdf and one for b.pdf: a refused PIN is not tried again.
    EXPECT_EQ(host_.count("Call ZVSign"), 2) << "the PIN was tried again";
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", kSigned, "b.pdf", "[-] Неверный PIN-код",
                                               line(zv::batch::texts::kRunStopped)}));
    EXPECT_EQ(documents(out_), std::vector<std::string>{"a.pdf"});
    // The failed source document is placed in the error folder under its own name.
    EXPECT_EQ(names(err_), std::vector<std::string>{"b.pdf"});
    char result[32];
    std::snprintf(result, sizeof result, "result 0x%X", static_cast<unsigned>(GetParam().code));
    // The observer records the total, then each document with its index, then each result in hex;
    // nothing follows b.pdf's result.
    EXPECT_EQ(observer_.events,
              (std::vector<std::string>{"start 3", "doc 1 a.pdf", "result 0x0", "doc 2 b.pdf", result}));
}

// The third case wraps ERROR_CANCELLED with hresultFromWin32, so the code matches the form of the
// other two.
INSTANTIATE_TEST_SUITE_P(Codes, RefusedPin,
                         ::testing::Values(RefusalCase{"WrongPin", win::SCARD_W_WRONG_CHV},
                                           RefusalCase{"Blocked", win::SCARD_W_CHV_BLOCKED},
                                           RefusalCase{"PromptCancelled", win::hresultFromWin32(win::ERROR_CANCELLED)}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BatchSafety, AnotherCodedMessageIsRetriedAndSkipped) {
    for (const auto* n : {"a.pdf", "b.pdf"}) document(n);
    // a.pdf answers with the same timeout twice. Trace: first call fails, the retry fails, a.pdf
    // is skipped, and the third call signs b.pdf, so the count is 1.
    host_.byName["a.pdf"].results = {ScriptResult::message(u"Сеть недоступна", win::ERROR_TIMEOUT),
                                     ScriptResult::message(u"Сеть недоступна", win::ERROR_TIMEOUT)};
    BatchSettings s = signSettings();
    s.IgnoreErrors = 1;
    std::int32_t count = -1;
    EXPECT_EQ(run(true, s, count), 0u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(host_.count("Call ZVSign"), 3);
}

TEST_F(BatchSafety, AHostWithoutSignatureHandlerEndsTheRunAtOnce) {
    for (const auto* n : {"a.pdf", "b.pdf"}) document(n);
    // This factory throws a stopping error for the very first document, so no host document is
    // ever made.
    BatchEngine engine([]() -> std::unique_ptr<zv::batch::HostDocument> {
        throw zv::batch::BatchStopError(win::ERROR_MOD_NOT_FOUND, zv::batch::texts::kNoHandler, "no handler");
    });
    BatchSettings s = verifySettings();
    s.IgnoreErrors = 1;
    engine.PrepareVerify(s);
    std::int32_t count = -1;
    EXPECT_EQ(engine.RunVerify(count), win::ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", line(zv::batch::texts::kNoHandler),
                                               line(zv::batch::texts::kRunStopped)}));
    // The observer's result is the run's code in hex, and no second document is announced even
    // with IgnoreErrors set.
    EXPECT_EQ(observer_.events, (std::vector<std::string>{"start 2", "doc 1 a.pdf", "result 0x7E"}));
}

TEST_F(BatchSafety, ControlCharactersInANameCannotForgeLogOrConsoleLines) {
    // The name holds CR LF, a fake success line, a terminal escape sequence and DEL.
    const std::string forged = "x\r\n[+] Документ подписан.\x1b[2K\x7f.pdf";
    document(forged);
    host_.byName[forged].results = {ScriptResult::of(false)};
    BatchSettings s = signSettings();
    s.IgnoreErrors = 1;
    std::int32_t count = -1;
    EXPECT_EQ(run(true, s, count), 0u);
    // In the log and in observer events, every control character is written as an escape, so the
    // forged text stays on the name's own line.
    const std::string shown = "x\\r\\n[+] Документ подписан.\\x1b[2K\\x7f.pdf";
    EXPECT_EQ(log(), (std::vector<std::string>{shown, "[-] Ошибка при создании подписи."}));
    EXPECT_EQ(observer_.events[1], "doc 1 " + shown);
    // Escaping applies only to what is shown; the file on disk keeps its raw name.
    EXPECT_EQ(names(err_), std::vector<std::string>{forged}) << "the file itself keeps its name";
}

TEST(DisplayText, EscapesEveryControlAndNothingElse) {
    using zv::batch::displayText;
    // C0 controls, DEL and C1 controls become \r, \n, \t or \xNN. No-break space, U+2028 and the
    // backslash pass through unchanged.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"plain Договор №1.pdf", u"plain Договор №1.pdf"},     {u"a\rb\nc\td", u"a\\rb\\nc\\td"},
        {std::u16string(u"\0\x01\x1f", 3), u"\\x00\\x01\\x1f"}, {u"\x7f\x80\x9b\x9f\xa0", u"\\x7f\\x80\\x9b\\x9f\xa0"},
        {u"back\\slash \u2028", u"back\\slash \u2028"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(utf8(displayText(in)), utf8(out)) << utf8(in);
}

TEST_F(BatchSafety, OutputFolderThatCannotBeWrittenSaysSoWithItsCause) {
    document("a.pdf");
    // The output folder path is taken by a regular file, so it cannot be created or written.
    writeFile(scratch_ / "outfile", "");
    BatchSettings s = signSettings();
    s.DirTrueForSign = u(scratch_ / "outfile");
    std::int32_t count = -1;
    // This fails without IgnoreErrors and returns the code of the cause.
    EXPECT_EQ(run(true, s, count), win::ERROR_PATH_NOT_FOUND);
    // The message names the folder with a trailing separator and ends with the system's text for
    // the cause.
    EXPECT_EQ(log(),
              (std::vector<std::string>{"a.pdf", "[-] Директория с подписанными файлами (" +
                                                     (scratch_ / "outfile").string() + "/) недоступна для записи: " +
                                                     utf8(Zarvena::systemErrorText(win::ERROR_PATH_NOT_FOUND))}));
    // The folder is checked before any host document is made, and the source goes to the error
    // folder.
    EXPECT_EQ(host_.created, 0);
    EXPECT_EQ(names(err_), std::vector<std::string>{"a.pdf"});
}

TEST_F(BatchSafety, VerificationReportHasOneJsonLinePerDocument) {
    using nlohmann::json;
    const std::string quoted = "say \"hi\"\n.pdf";
    for (const std::string& n : {std::string("a.pdf"), std::string("b.pdf"), std::string("c.pdf"), quoted}) document(n);
    // a.pdf has a valid signatures array, b.pdf malformed JSON plus a failure message, and c.pdf
    // an object instead of an array.
    host_.byName["a.pdf"].report = R"([{"field":"Sig1","verdict":"valid"}])";
    host_.byName["b.pdf"].report = "[{\"field\": broken";
    host_.byName["b.pdf"].results = {ScriptResult::message(u"Подпись неверна")};
    host_.byName["c.pdf"].report = R"({"not":"an array"})";
    BatchSettings s = verifySettings();
    s.IgnoreErrors = 1;
    std::int32_t count = -1;
    EXPECT_EQ(run(false, s, count), 0u);

    fs::path report = logFile(logs_);
    // The report sits beside the log, with the same stem and the extension .jsonl.
    report.replace_extension(".jsonl");
    EXPECT_EQ(engine_.reportPath(), report);
    const std::string text = readFile(report);
    std::vector<json> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // Every line, including the last, must end in a newline.
        ASSERT_NE(end, std::string::npos) << "an unfinished line";
        lines.push_back(json::parse(text.substr(at, end - at)));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], json::parse(R"({"file":"a.pdf","verdict":"verified","failure":null,"code":0,
                                        "signatures":[{"field":"Sig1","verdict":"valid"}]})"));
    EXPECT_EQ(lines[1], json::parse(R"({"file":"b.pdf","verdict":"failed","failure":"Подпись неверна",
                                        "code":2148073504,"signatures":[]})"));
    // A report that is not an array also becomes an empty array.
    EXPECT_EQ(lines[2]["signatures"], json::array());
    // Its quote and newline are escaped by JSON, so the record still fits on one line.
    EXPECT_EQ(lines[3]["file"], quoted) << "the report holds the name as it is";
    EXPECT_EQ(lines[3]["verdict"], "verified");
}

}  // namespace
