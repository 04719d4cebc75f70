// The batch engine against a recording test double of the host document.

#include <gtest/gtest.h>

#include "BatchTestSupport.h"
#include "FakeHost.h"
#include "RecordingObserver.h"
#include "batch/BatchEngine.h"
#include "batch/BatchLog.h"
#include "zvlib/SystemErrorText.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

using namespace batchtest;
using zv::batch::BatchEngine;
using zv::batch::BatchSettings;
using zv::batch::ScriptResult;
namespace win = Zarvena::win;

namespace {

// Each document's bytes are this text plus its own file name, so a readFile comparison shows
// exactly which source ended up in which folder.
const std::string kPdf = "%PDF-1.4\nsource document\n%%EOF\n";

// BatchSettings takes its folders as UTF-16 strings, so paths go through their UTF-8 form on the
// way in.
std::u16string u(const fs::path& p) { return Zarvena::text::utf8ToUtf16(p.string()); }
std::string utf8(const std::u16string& s) { return Zarvena::text::utf16ToUtf8(s); }
// Builds the log line expected for a failure reported by a numeric code: the "[-] " prefix
// followed by the system's text for that code.
std::string errorText(std::uint32_t code) { return "[-] " + utf8(Zarvena::systemErrorText(code)); }

// Success lines the log carries right after a document's name line: one for signing and, below,
// one for verification.
const std::string kSigned = "[+] Документ подписан.";
const std::string kVerified = "[+] Подпись с заданными параметрами существует и верна.";

class BatchEngineTest : public ::testing::Test {
protected:
    // Only the input, output and error folders are made here; the log folder is left for the
    // engine, whose preparation must create it.
    void SetUp() override {
        for (const auto& d : {in_, out_, err_}) fs::create_directories(d);
    }

    // Fills only the signing folders, so a sign run never sees verify folders; every sign test
    // starts from CadesType 1 and AppearanceType 2 unless it overrides them.
    BatchSettings signSettings() {
        BatchSettings s;
        s.DirInForSign = u(in_);
        s.DirTrueForSign = u(out_);
        s.DirFalseForSign = u(err_);
        s.DirLog = u(logs_);
        s.CadesType = 1;
        s.AppearanceType = 2;
        // Without an observer no events would be recorded, and the events are what most tests
        // check.
        s.Observer = &observer_;
        return s;
    }
    // Same folders as signSettings but in the verify fields, with VerifyAll set.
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

    // A fresh engine per call; PrepareSign must come before RunSign. count receives the number of
    // documents that succeeded and the return value is the batch's code.
    std::uint32_t sign(const BatchSettings& s, std::int32_t& count) {
        BatchEngine engine(host_.factory());
        engine.PrepareSign(s);
        return engine.RunSign(count);
    }
    std::uint32_t verify(const BatchSettings& s, std::int32_t& count) {
        BatchEngine engine(host_.factory());
        engine.PrepareVerify(s);
        return engine.RunVerify(count);
    }
    void document(const std::string& name) { writeFile(in_ / name, kPdf + name); }
    // Reads the lines of the log file found in the log folder.
    std::vector<std::string> log() { return logLines(logFile(logs_)); }
    // A completed folder as the log lines show it.
    static std::string folder(const fs::path& p) { return p.string() + "/"; }

    // Members initialise in declaration order, so scratch_ must stay above the paths that are
    // built from it.
    Scratch scratch_;
    fs::path in_ = scratch_ / "in", out_ = scratch_ / "out", err_ = scratch_ / "err", logs_ = scratch_ / "logs";
    // host_ and observer_ live for the whole test, so journal entries, the created counter and
    // events add up across several runs unless a test clears them.
    FakeHost host_;
    RecordingObserver observer_;
};

// Extensions match without regard to case (b.PDF), other files are ignored, and the start count of
// 3 leaves out the directory named c.pdf.
TEST_F(BatchEngineTest, SignsEachDocumentCopyAndSkipsADirectoryNamedLikeAPdf) {
    document("a.pdf");
    document("b.PDF");
    fs::create_directory(in_ / "c.pdf");
    document("d.pdf");
    writeFile(in_ / "notes.txt", "not a document");

    // Starting at -1 shows that the engine always writes count, even when it writes 0.
    std::int32_t count = -1;
    EXPECT_EQ(sign(signSettings(), count), 0u);
    EXPECT_EQ(count, 3);
    // The directory gets its announcement but no result, and the next
    // document the same index.
    EXPECT_EQ(observer_.events, (std::vector<std::string>{"start 3", "doc 1 a.pdf", "result 0x0", "doc 2 b.PDF",
                                                          "result 0x0", "doc 3 c.pdf", "doc 3 d.pdf", "result 0x0"}));
    // The directory gets its name line in the log but no result line.
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", kSigned, "b.PDF", kSigned, "c.pdf", "d.pdf", kSigned}));
    EXPECT_EQ(utf8(observer_.logPath), logFile(logs_).string());

    // Signing works on the copy in the output folder: the source keeps its bytes and the copy
    // gains kSignedMarker.
    for (const std::string& name : {std::string("a.pdf"), std::string("b.PDF"), std::string("d.pdf")}) {
        EXPECT_EQ(readFile(in_ / name), kPdf + name) << "a source was modified";
        EXPECT_EQ(readFile(out_ / name), kPdf + name + kSignedMarker) << "the copy was not the one signed";
    }
    EXPECT_EQ(names(err_), std::vector<std::string>{});
    // One document object per document; the script object let go after Close.
    EXPECT_EQ(std::vector<std::string>(host_.journal.begin(), host_.journal.begin() + 7),
              (std::vector<std::string>{"create", "Open " + (out_ / "a.pdf").string(), "GetScript", "Call ZVSign",
                                        "Close", "ReleaseScript", "destroy"}));
    // One document object per real document; none for the directory.
    EXPECT_EQ(host_.created, 3);
}

// An empty input folder still yields a "start 0" event and a single log line saying the folder is
// empty.
TEST_F(BatchEngineTest, EmptyFolderWritesItsLineAndRunsNoDocument) {
    std::int32_t count = -1;
    EXPECT_EQ(sign(signSettings(), count), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(observer_.events, std::vector<std::string>{"start 0"});
    EXPECT_EQ(log(), std::vector<std::string>{"Директория с документами для подписи пуста."});
    EXPECT_EQ(host_.created, 0);

    // Removing the log folder gives the verify run a fresh log, so log() reads only that run's
    // lines.
    fs::remove_all(logs_);
    observer_.events.clear();
    EXPECT_EQ(verify(verifySettings(), count), 0u);
    EXPECT_EQ(log(), std::vector<std::string>{"Директория с документами для проверки пуста."});
}

// The conflict is found before any host object is made (created stays 0). Without IgnoreErrors the
// run stops after a.pdf, and b.pdf is never announced.
TEST_F(BatchEngineTest, ExistingTargetWithoutOverwriteFailsWithFileExistsAndGoesToTheErrorFolder) {
    document("a.pdf");
    document("b.pdf");
    writeFile(out_ / "a.pdf", "signed earlier");

    std::int32_t count = -1;
    EXPECT_EQ(sign(signSettings(), count), win::ERROR_FILE_EXISTS);
    EXPECT_EQ(count, 0);
    // ERROR_FILE_EXISTS reaches the observer as 0x50.
    EXPECT_EQ(observer_.events, (std::vector<std::string>{"start 2", "doc 1 a.pdf", "result 0x50"}));
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", "[-] Директория с подписанными файлами (" + folder(out_) +
                                                            ") уже содержит файл с таким именем."}));
    EXPECT_EQ(readFile(out_ / "a.pdf"), "signed earlier");
    // The earlier file in the output folder is kept, and the source goes to the error folder
    // instead.
    EXPECT_EQ(readFile(err_ / "a.pdf"), kPdf + "a.pdf");
    EXPECT_EQ(host_.created, 0);

    // With overwriting the earlier file is replaced by the new signed copy.
    fs::remove_all(logs_);
    BatchSettings s = signSettings();
    // With RewriteFileOnSign the same setup signs both documents and replaces the earlier file.
    s.RewriteFileOnSign = 1;
    EXPECT_EQ(sign(s, count), 0u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(readFile(out_ / "a.pdf"), kPdf + "a.pdf" + kSignedMarker);
}

// The output folder is the input folder and overwriting is on, yet the source must stay untouched.
// IgnoreErrors makes the run return 0 although the document fails (count 0).
TEST_F(BatchEngineTest, OverwritingIntoTheInputFolderNeverTouchesTheSource) {
    document("a.pdf");
    BatchSettings s = signSettings();
    s.DirTrueForSign = s.DirInForSign;
    s.RewriteFileOnSign = 1;
    s.IgnoreErrors = 1;
    std::int32_t count = -1;
    EXPECT_EQ(sign(s, count), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(readFile(in_ / "a.pdf"), kPdf + "a.pdf");
    EXPECT_EQ(observer_.events.back(), "result 0x20");

    // Verification with the output folder = the input folder and
    // overwriting: a failed document must not delete its own source.
    fs::remove_all(logs_);
    // The fake's script answers false for a.pdf, so verification fails while the output folder is
    // still the input folder.
    host_.byName["a.pdf"].results = {ScriptResult::of(false)};
    BatchSettings v = verifySettings();
    v.DirTrueForVerify = v.DirInForVerify;
    v.RewriteFileOnVerify = 1;
    v.IgnoreErrors = 1;
    EXPECT_EQ(verify(v, count), 0u);
    EXPECT_EQ(readFile(in_ / "a.pdf"), kPdf + "a.pdf");
}

// a.pdf answers a message first and then true, so one retry succeeds. b.pdf answers a message
// twice, and the second message is logged word for word as the failure.
TEST_F(BatchEngineTest, ScriptMessageWhenSigningIsRetriedOnceOnAReopenedDocument) {
    document("a.pdf");
    document("b.pdf");
    host_.byName["a.pdf"].results = {ScriptResult::message(u"busy"), ScriptResult::of(true)};
    host_.byName["b.pdf"].results = {ScriptResult::message(u"first"), ScriptResult::message(u"Ключ не найден")};

    std::int32_t count = -1;
    EXPECT_EQ(sign(signSettings(), count), win::NTE_FAIL);
    EXPECT_EQ(count, 1);
    const std::string a = (out_ / "a.pdf").string();
    // On the retry path the script object is released before Close and the document is opened
    // again. On the final attempt Close comes first, as in a normal run.
    EXPECT_EQ(std::vector<std::string>(host_.journal.begin(), host_.journal.begin() + 11),
              (std::vector<std::string>{"create", "Open " + a, "GetScript", "Call ZVSign", "ReleaseScript", "Close",
                                        "Open " + a, "GetScript", "Call ZVSign", "Close", "ReleaseScript"}));
    // The second message is the failure; the batch stops with E_FAIL
    // reported and the document's code returned.
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", kSigned, "b.pdf", "[-] Ключ не найден"}));
    EXPECT_EQ(observer_.events.back(), "result 0x80004005");
    EXPECT_FALSE(fs::exists(out_ / "b.pdf")) << "a failed copy stayed among the signed documents";
    EXPECT_EQ(readFile(err_ / "b.pdf"), kPdf + "b.pdf");
    // Two calls per document: the first try and its single retry.
    EXPECT_EQ(host_.count("Call ZVSign"), 4);
}

// When verifying, a message ends the document at once: one call, no retry, and the copy goes only
// to the error folder.
TEST_F(BatchEngineTest, ScriptMessageWhenVerifyingIsTheFailureAtOnce) {
    document("a.pdf");
    host_.byName["a.pdf"].results = {ScriptResult::message(u"Подпись неверна")};
    std::int32_t count = -1;
    EXPECT_EQ(verify(verifySettings(), count), win::NTE_FAIL);
    EXPECT_EQ(host_.count("Call ZVVerify"), 1);
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", "[-] Подпись неверна"}));
    EXPECT_EQ(readFile(err_ / "a.pdf"), kPdf + "a.pdf");
    EXPECT_FALSE(fs::exists(out_ / "a.pdf"));
}

// signing chooses which road runs; text is the log line expected after "[-] ".
struct MissingScriptCase {
    bool signing;
    const char* text;
};

class MissingScript : public BatchEngineTest, public ::testing::WithParamInterface<MissingScriptCase> {};

// Each document lacks the script function, but without IgnoreErrors only one document object is
// made before the batch stops.
TEST_P(MissingScript, EveryDocumentFailsWithTheTextNamingTheScriptFile) {
    document("a.pdf");
    document("b.pdf");
    for (const auto* n : {"a.pdf", "b.pdf"}) host_.byName[n].missingFunction = true;
    std::int32_t count = -1;
    const std::uint32_t result = GetParam().signing ? sign(signSettings(), count) : verify(verifySettings(), count);
    EXPECT_EQ(result, win::E_FAIL);
    EXPECT_EQ(count, 0);
    // Without IgnoreErrors the batch stops after the first document.
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", std::string("[-] ") + GetParam().text}));
    EXPECT_EQ(host_.created, 1);
}

// The name generator gives the two cases the suffixes Sign and Verify.
INSTANTIATE_TEST_SUITE_P(
    Roads, MissingScript,
    ::testing::Values(
        MissingScriptCase{true, "Документ не подписан. Не найден файл ZVPDFDSig.js. Переустановите \"Зарвена PDF\"."},
        MissingScriptCase{false, "Документ не проверен. Не найден файл ZVPDFDSig.js. Переустановите \"Зарвена PDF\"."}),
    [](const auto& p) { return p.param.signing ? std::string("Sign") : std::string("Verify"); });

// Under IgnoreErrors the run answers 0 even though every document fails. A result that is neither
// boolean nor text is handled like false: same code and same log line.
TEST_F(BatchEngineTest, IgnoreErrorsWithEveryDocumentFailingStillAnswersZero) {
    for (const auto* n : {"a.pdf", "b.pdf", "c.pdf"}) {
        document(n);
        host_.byName[n].results = {ScriptResult::of(false)};
    }
    host_.byName["c.pdf"].results = {ScriptResult::other()};  // neither boolean nor text
    BatchSettings s = signSettings();
    s.IgnoreErrors = 1;
    std::int32_t count = -1;
    EXPECT_EQ(sign(s, count), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(observer_.events, (std::vector<std::string>{"start 3", "doc 1 a.pdf", "result 0x80004005", "doc 2 b.pdf",
                                                          "result 0x80004005", "doc 3 c.pdf", "result 0x80004005"}));
    const std::string failed = "[-] Ошибка при создании подписи.";
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", failed, "b.pdf", failed, "c.pdf", failed}));
    // Failed documents leave nothing in the output folder; all their sources are copied to the
    // error folder.
    EXPECT_EQ(names(out_), std::vector<std::string>{});
    EXPECT_EQ(names(err_), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf"}));
}

// stopAt = 1 makes the observer end the run after the first document. The run returns 0 and count
// holds only that one success.
TEST_F(BatchEngineTest, ObserverStoppingAfterTheFirstDocumentEndsTheRunWithZero) {
    for (const auto* n : {"a.pdf", "b.pdf", "c.pdf"}) document(n);
    observer_.stopAt = 1;
    std::int32_t count = -1;
    EXPECT_EQ(sign(signSettings(), count), 0u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", kSigned}));
    EXPECT_EQ(host_.created, 1);
    EXPECT_EQ(names(out_), std::vector<std::string>{"a.pdf"});

    // A failed first document under IgnoreErrors: count 0.
    fs::remove_all(logs_);
    fs::remove_all(out_);
    fs::create_directory(out_);
    // A new observer so its events start empty; host_ and the input folder carry over from the
    // first run.
    RecordingObserver second;
    second.stopAt = 1;
    host_.byName["a.pdf"].results = {ScriptResult::of(false)};
    BatchSettings s = signSettings();
    s.IgnoreErrors = 1;
    s.Observer = &second;
    EXPECT_EQ(sign(s, count), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(second.events, (std::vector<std::string>{"start 3", "doc 1 a.pdf", "result 0x80004005"}));
}

// How the failures of the host road become log lines and codes.
struct FailureCase {
    // name becomes the test suffix, arrange sets up the fake's failure, code is the result the
    // observer must see, and line is the log line expected after the name.
    const char* name;
    void (*arrange)(FakeHost&);
    std::uint32_t code;
    std::string line;
};

class HostFailures : public BatchEngineTest, public ::testing::WithParamInterface<FailureCase> {};

// IgnoreErrors keeps the return value at 0, so the failure shows only in the last event, the log
// and the error folder.
TEST_P(HostFailures, BecomeTheLogLineAndCodeOfTheFailureTable) {
    document("a.pdf");
    GetParam().arrange(host_);
    BatchSettings s = verifySettings();
    s.IgnoreErrors = 1;
    std::int32_t count = -1;
    EXPECT_EQ(verify(s, count), 0u);
    char code[32];
    // Formats the code as the observer prints it, in uppercase hex, e.g. 0x80004005 becomes
    // "result 0x80004005".
    std::snprintf(code, sizeof code, "result 0x%X", static_cast<unsigned>(GetParam().code));
    EXPECT_EQ(observer_.events.back(), code);
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", GetParam().line}));
    EXPECT_EQ(readFile(err_ / "a.pdf"), kPdf + "a.pdf");
}

// Failures that carry a code are logged as the system text for that same code. The host's own
// exception and a false script result both map to 0x80004005, each with its own fixed line.
INSTANTIATE_TEST_SUITE_P(
    Table, HostFailures,
    ::testing::Values(
        FailureCase{"OpenFails", [](FakeHost& h) { h.byName["a.pdf"].openFails = true; }, 110, errorText(110)},
        FailureCase{"NoScriptObject", [](FakeHost& h) { h.byName["a.pdf"].noScript = true; }, 4312, errorText(4312)},
        FailureCase{"CallFails", [](FakeHost& h) { h.byName["a.pdf"].callError = 0x80020005; }, 0x80020005,
                    errorText(0x80020005)},
        FailureCase{"NoDocumentObject", [](FakeHost& h) { h.creationError = 0x80040154; }, 0x80040154,
                    errorText(0x80040154)},
        FailureCase{"HostsOwnException", [](FakeHost& h) { h.byName["a.pdf"].callThrowsOther = true; }, 0x80004005,
                    "[-] Неопределенная ошибка."},
        FailureCase{"ScriptFalse", [](FakeHost& h) { h.byName["a.pdf"].results = {ScriptResult::of(false)}; },
                    0x80004005, "[-] Ошибка при проверке подписи."}),
    [](const auto& p) { return std::string(p.param.name); });

// a.pdf is copied unchanged. b.pdf still counts as verified (count 2), but its conflict line
// follows the success line and its event is 0x50. Failed c.pdf leaves the earlier output copy in
// place because overwriting is off.
TEST_F(BatchEngineTest, VerificationSortsCopiesAndReportsFolderConflicts) {
    document("a.pdf");
    document("b.pdf");
    document("c.pdf");
    writeFile(out_ / "b.pdf", "earlier copy");
    writeFile(out_ / "c.pdf", "earlier copy");
    host_.byName["c.pdf"].results = {ScriptResult::of(false)};
    BatchSettings s = verifySettings();
    s.IgnoreErrors = 1;
    std::int32_t count = -1;
    EXPECT_EQ(verify(s, count), 0u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", kVerified, "b.pdf", kVerified,
                                               "[-] Директория с успешно проверенными файлами (" + folder(out_) +
                                                   ") уже содержит файл с таким именем.",
                                               "c.pdf", "[-] Ошибка при проверке подписи."}));
    EXPECT_EQ(observer_.events, (std::vector<std::string>{"start 3", "doc 1 a.pdf", "result 0x0", "doc 2 b.pdf",
                                                          "result 0x50", "doc 3 c.pdf", "result 0x80004005"}));
    EXPECT_EQ(readFile(out_ / "a.pdf"), kPdf + "a.pdf") << "verification must copy, never change";
    EXPECT_EQ(readFile(in_ / "a.pdf"), kPdf + "a.pdf");
    EXPECT_EQ(readFile(out_ / "c.pdf"), "earlier copy") << "kept without overwriting";
    EXPECT_EQ(names(err_), std::vector<std::string>{"c.pdf"});

    // With overwriting, a failed document's earlier copy leaves the output
    // folder; an error folder that cannot take the copy gets its line.
    fs::remove_all(logs_);
    // A plain file in place of the error folder makes the copy fail, so the line carries
    // ERROR_PATH_NOT_FOUND's text instead of the "already contains a file" text.
    fs::remove_all(err_);
    writeFile(err_, "a file where the error folder should be");
    s.RewriteFileOnVerify = 1;
    host_.byName["c.pdf"].results = {ScriptResult::of(false)};
    EXPECT_EQ(verify(s, count), 0u);
    EXPECT_FALSE(fs::exists(out_ / "c.pdf"));
    EXPECT_EQ(readFile(out_ / "b.pdf"), kPdf + "b.pdf");
    const auto lines = log();
    // Seven lines: name and success for a and for b, then c's name, c's failure and the
    // error-folder line.
    ASSERT_EQ(lines.size(), 7u);
    // Not "already contains a file": the folder itself cannot be written.
    EXPECT_EQ(lines[6], "[-] Директория с файлами, не прошедшими проверку(" + folder(err_) +
                            ") недоступна для записи: " + utf8(Zarvena::systemErrorText(win::ERROR_PATH_NOT_FOUND)));
}

// The error-folder line follows the document's failure line. Without IgnoreErrors the run returns
// E_FAIL, and the folder is shown with a trailing "/".
TEST_F(BatchEngineTest, SigningErrorFolderThatCannotTakeTheCopyGetsItsLine) {
    document("a.pdf");
    host_.byName["a.pdf"].results = {ScriptResult::of(false)};
    writeFile(scratch_ / "errfile", "");
    BatchSettings s = signSettings();
    s.DirFalseForSign = u(scratch_ / "errfile");
    std::int32_t count = -1;
    EXPECT_EQ(sign(s, count), win::E_FAIL);
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", "[-] Ошибка при создании подписи.",
                                               "[-] Директория с файлами, которые не удалось подписать, (" +
                                                   (scratch_ / "errfile").string() + "/) недоступна для записи: " +
                                                   utf8(Zarvena::systemErrorText(win::ERROR_PATH_NOT_FOUND))}));
}

// Appearance type 4 with a 600-character logo path gives a description too long for its buffer.
// The document fails with ERROR_INSUFFICIENT_BUFFER before any document object is made, and no
// output copy remains.
TEST_F(BatchEngineTest, OverlongAppearanceDescriptionFailsTheDocumentBeforeTheHostIsAsked) {
    document("a.pdf");
    BatchSettings s = signSettings();
    s.AppearanceType = 4;
    s.PageNumber = 1;
    s.LogoPath = u"/" + std::u16string(600, u'x') + u".jpg";
    std::int32_t count = -1;
    EXPECT_EQ(sign(s, count), win::ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(log(), (std::vector<std::string>{"a.pdf", errorText(win::ERROR_INSUFFICIENT_BUFFER)}));
    EXPECT_EQ(host_.created, 0);
    EXPECT_FALSE(fs::exists(out_ / "a.pdf"));
}

// The log folder would have to be created under a plain file. PrepareSign raises BatchError, so
// FAIL is reached only if nothing is thrown.
TEST_F(BatchEngineTest, LogFolderThatCannotBeCreatedIsRaisedByPreparation) {
    writeFile(scratch_ / "file", "");
    BatchSettings s = signSettings();
    s.DirLog = u(scratch_ / "file" / "logs");
    BatchEngine engine(host_.factory());
    try {
        engine.PrepareSign(s);
        FAIL() << "no error raised";
    } catch (const zv::batch::BatchError& e) {
        EXPECT_EQ(e.code(), 0x80070003u);
    }
    // Preparation fails before any run starts, so the observer gets no events, not even "start".
    EXPECT_EQ(observer_.events, std::vector<std::string>{});
}

}  // namespace
