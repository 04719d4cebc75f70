// The engine with a worker beside it (a test double computing on the same
// recording host): what is reported, logged and placed is the same as
// without one, in document order, whatever stops the run; the worker waits
// for a signature made here; a worker that fails is replaced; and the
// messages the worker process exchanges.

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <optional>

#include "BatchTestSupport.h"
#include "FakeHost.h"
#include "RecordingObserver.h"
#include "batch/BatchEngine.h"
#include "batch/DocumentRun.h"
#include "batch/DocumentWorker.h"
#include "batch/TemporaryOutput.h"
#include "batch/WorkerMessages.h"
#include "zvlib/TextCodec.h"
#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

using namespace batchtest;
using zv::batch::BatchEngine;
using zv::batch::BatchSettings;
using zv::batch::DocumentOutcome;
using zv::batch::DocumentTask;
using zv::batch::ScriptResult;
namespace win = Zarvena::win;

namespace {

const std::string kPdf = "%PDF-1.4\nsource document\n%%EOF\n";

std::u16string u(const fs::path& p) { return Zarvena::text::utf8ToUtf16(p.string()); }

// Computes each task on the host double when it is received, as a second
// process would have meanwhile.
class FakeWorker : public zv::batch::DocumentWorker {
public:
    // Works on the same FakeHost as the engine, so its journal and results line up with a run made
    // without a worker.
    FakeWorker(FakeHost& host, bool verify) : host_(host), verify_(verify) {}

    BatchSettings settings;
    int dieAtReceive = 0;            // this receive (from 1) finds the worker dead
    std::vector<std::string> names;  // the documents it computed
    int sends = 0;
    int abandoned = 0;

    // Once dead it refuses tasks. Otherwise it holds exactly one task, replacing any earlier one.
    bool send(const DocumentTask& task) override {
        if (dead_) return false;
        ++sends;
        task_ = task;
        return true;
    }
    // With no task waiting it returns nothing. The exchange clears the held task, so each task is
    // received once.
    std::optional<DocumentOutcome> receive() override {
        if (dead_ || !task_) return std::nullopt;
        const DocumentTask task = *std::exchange(task_, std::nullopt);
        // On the chosen receive the worker dies: it appends "torn" to the file it was writing (the
        // signed copy when signing, the document when verifying) and returns nothing, so the
        // engine has to redo the document.
        if (++receives_ == dieAtReceive) {
            // Died half-way through writing the output.
            dead_ = true;
            std::ofstream(task.signedCopy.empty() ? task.document : task.signedCopy, std::ios::app) << "torn";
            return std::nullopt;
        }
        // The first "Open " entry the computation adds to the journal gives the document's file
        // name.
        const std::size_t before = host_.journal.size();
        const DocumentOutcome outcome =
            verify_ ? zv::batch::verifyDocument(host_.factory(), task.document, settings)
                    : zv::batch::signDocument(host_.factory(), task.document, settings, task.signedCopy);
        for (std::size_t i = before; i < host_.journal.size(); ++i)
            if (host_.journal[i].rfind("Open ", 0) == 0) {
                names.push_back(fs::path(host_.journal[i].substr(5)).filename().string());
                break;
            }
        return outcome;
    }
    // Drops the held task and marks the worker dead, so every later send fails.
    void abandon() override {
        ++abandoned;
        task_.reset();
        dead_ = true;
    }

private:
    FakeHost& host_;
    bool verify_;
    std::optional<DocumentTask> task_;
    int receives_ = 0;
    bool dead_ = false;
};

// What a run left behind.
struct RunRecord {
    std::uint32_t result = 0;
    std::int32_t count = 0;
    std::vector<std::string> log, events, out, err;
    std::map<std::string, std::string> outputs;

    bool operator==(const RunRecord&) const = default;
};

// gtest uses this to print a mismatched record; outputs and err are not printed.
void PrintTo(const RunRecord& r, std::ostream* os) {
    *os << "result " << r.result << " count " << r.count << "\nlog:";
    for (const auto& l : r.log) *os << "\n  " << l;
    *os << "\nevents:";
    for (const auto& e : r.events) *os << " [" << e << "]";
    *os << "\nout:";
    for (const auto& n : r.out) *os << " " << n;
}

class DocumentPipelineTest : public ::testing::Test {
protected:
    void document(const std::string& name) {
        fs::create_directories(scratch_ / "in");
        writeFile(scratch_ / "in" / name, kPdf + name);
    }
    void documents(int count) {
        // Names start at d10.pdf, so sorted order is also numeric order.
        for (int i = 0; i < count; ++i) document("d" + std::to_string(10 + i) + ".pdf");
    }

    // Every run reads the same input folder but writes to its own out, err and logs folders under
    // the run's name.
    BatchSettings settings(bool verify, const std::string& run) {
        const fs::path base = scratch_ / run;
        for (const auto* d : {"out", "err"}) fs::create_directories(base / d);
        BatchSettings s;
        (verify ? s.DirInForVerify : s.DirInForSign) = u(scratch_ / "in");
        (verify ? s.DirTrueForVerify : s.DirTrueForSign) = u(base / "out");
        (verify ? s.DirFalseForVerify : s.DirFalseForSign) = u(base / "err");
        s.DirLog = u(base / "logs");
        s.CadesType = 1;
        s.AppearanceType = 2;
        s.VerifyAll = 1;
        s.IgnoreErrors = ignoreErrors_;
        return s;
    }

    // One run into the folders of `run`, with the worker when given.
    RunRecord run(bool verify, const std::string& name, FakeWorker* worker, std::function<bool()> stop = nullptr) {
        RecordingObserver observer;
        observer.stopAt = stopAt_;
        BatchSettings s = settings(verify, name);
        s.Observer = &observer;
        if (worker != nullptr) worker->settings = s;
        RunRecord r;
        {
            // The engine lives in an inner scope, so it is destroyed before the folders are read.
            BatchEngine engine(host_.factory());
            engine.setWorker(worker);
            if (stop) engine.setStopRequest(std::move(stop));
            if (verify) {
                engine.PrepareVerify(s);
                r.result = engine.RunVerify(r.count);
            } else {
                engine.PrepareSign(s);
                r.result = engine.RunSign(r.count);
            }
        }
        const fs::path base = scratch_ / name;
        r.log = logLines(logFile(base / "logs"));
        r.events = observer.events;
        r.out = names(base / "out");
        r.err = names(base / "err");
        for (const auto& n : r.out) r.outputs[n] = readFile(base / "out" / n);
        return r;
    }

    static std::vector<std::string> temporaries(const RunRecord& r) {
        std::vector<std::string> found;
        for (const auto& n : r.out)
            if (zv::batch::temporaryOwner(n)) found.push_back(n);
        return found;
    }

    Scratch scratch_;
    FakeHost host_;
    std::int32_t ignoreErrors_ = 1;
    int stopAt_ = 0;
};

TEST_F(DocumentPipelineTest, WorkerChangesNothingReportedLoggedOrPlaced) {
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "verify" : "sign");
        host_ = FakeHost();
        fs::remove_all(scratch_ / "in");
        documents(9);
        // A folder with a .pdf name sits among the documents. With three failures among nine
        // files, six documents succeed.
        fs::create_directories(scratch_ / "in" / "d13a.pdf");
        host_.byName["d12.pdf"].callError = win::ERROR_ACCESS_DENIED;
        host_.byName["d15.pdf"].openFails = true;
        host_.byName["d18.pdf"].callError = win::ERROR_ACCESS_DENIED;
        const RunRecord alone = run(verify, verify ? "v1" : "s1", nullptr);
        FakeWorker worker(host_, verify);
        const RunRecord two = run(verify, verify ? "v2" : "s2", &worker);

        EXPECT_EQ(two, alone);
        EXPECT_EQ(alone.count, 6);
        EXPECT_EQ(temporaries(two), std::vector<std::string>{});
        // Every other document, from the one after the first made here.
        EXPECT_EQ(worker.names, (std::vector<std::string>{"d11.pdf", "d13.pdf", "d15.pdf", "d17.pdf"}));
        EXPECT_EQ(worker.abandoned, 0);
    }
}

// Without skipping, d14.pdf stops the run, leaving d10 to d13 placed and d14 in the error folder.
TEST_F(DocumentPipelineTest, FailureWithoutSkipErrorsStopsThereAndDropsWhatWasComputedAhead) {
    ignoreErrors_ = 0;
    documents(8);
    host_.byName["d14.pdf"].callError = win::ERROR_ACCESS_DENIED;
    const RunRecord alone = run(false, "s1", nullptr);
    FakeWorker worker(host_, false);
    const RunRecord two = run(false, "s2", &worker);

    EXPECT_EQ(two, alone);
    EXPECT_EQ(two.result, win::ERROR_ACCESS_DENIED);
    EXPECT_EQ(two.out, (std::vector<std::string>{"d10.pdf", "d11.pdf", "d12.pdf", "d13.pdf"}));
    EXPECT_EQ(two.err, std::vector<std::string>{"d14.pdf"});
    // d15 was in the worker's hands: dropped, its temporary gone.
    EXPECT_EQ(worker.abandoned, 1);
    // The worker got d11, d13 and d15; d15 was abandoned, and nothing it computed was placed.
    EXPECT_EQ(worker.sends, 3);
}

TEST_F(DocumentPipelineTest, WorkerWaitsForASignatureMadeHere) {
    documents(5);
    // A refused PIN stops the run at its first try.
    host_.byName["d10.pdf"].results = {ScriptResult::message(u"Неверный PIN-код", win::SCARD_W_WRONG_CHV)};
    FakeWorker refused(host_, false);
    const RunRecord stopped = run(false, "s1", &refused);
    EXPECT_EQ(stopped.result, win::SCARD_W_WRONG_CHV);
    // The first document fails with a refused PIN, so nothing is ever sent.
    EXPECT_EQ(refused.sends, 0);
    EXPECT_EQ(host_.count("Call ZVSign"), 1);

    // Failures that let the run go on keep the worker idle until a
    // document is signed here.
    host_ = FakeHost();
    host_.byName["d10.pdf"].callError = win::ERROR_ACCESS_DENIED;
    host_.byName["d11.pdf"].callError = win::ERROR_ACCESS_DENIED;
    FakeWorker later(host_, false);
    const RunRecord r = run(false, "s2", &later);
    // Trace: d10 and d11 fail here, d12 is signed here, d13 goes to the worker, and d14 is signed
    // here: a count of three.
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(later.names, (std::vector<std::string>{"d13.pdf"}));
}

TEST_F(DocumentPipelineTest, DocumentOfAWorkerThatDiedIsMadeHereFromTheStart) {
    documents(8);
    const RunRecord alone = run(false, "s1", nullptr);
    FakeWorker worker(host_, false);
    // The first receive (d11) succeeds and the second (d13) finds the worker dead, so no further
    // task is sent.
    worker.dieAtReceive = 2;
    const RunRecord two = run(false, "s2", &worker);

    // d13 was torn by the dying worker: signed again here, whole.
    EXPECT_EQ(two, alone);
    EXPECT_EQ(two.outputs.at("d13.pdf"), kPdf + "d13.pdf" + kSignedMarker);
    EXPECT_EQ(worker.names, std::vector<std::string>{"d11.pdf"});
    EXPECT_EQ(worker.sends, 2);
}

TEST_F(DocumentPipelineTest, StopsDropWhatWasComputedAhead) {
    struct Case {
        const char* name;
        int stopRequestAt;  // the stop request answers true at this call (from 1)
        int observerStopAt;
    };
    for (const Case c :
         {Case{"request", 5, 0}, Case{"request", 6, 0}, Case{"observer", 0, 3}, Case{"observer", 0, 4}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stopRequestAt + c.observerStopAt));
        host_ = FakeHost();
        fs::remove_all(scratch_ / "in");
        documents(9);
        stopAt_ = c.observerStopAt;
        // stop() makes a new counter for each run, so both runs see the same order of answers.
        const auto stop = [&c] { return [calls = 0, at = c.stopRequestAt]() mutable { return ++calls == at; }; };
        const RunRecord alone = run(false, "s1" + std::to_string(c.stopRequestAt), nullptr, stop());
        FakeWorker worker(host_, false);
        const RunRecord two = run(false, "s2" + std::to_string(c.stopRequestAt), &worker, stop());
        EXPECT_EQ(two, alone);
        EXPECT_EQ(temporaries(two), std::vector<std::string>{});
        EXPECT_EQ(two.out.size(),
                  static_cast<std::size_t>(c.stopRequestAt > 0 ? c.stopRequestAt - 1 : c.observerStopAt));
        // Both observer cases use stopRequestAt 0 and so share folder names; removing the folders
        // keeps the second case from reading the first one's files.
        fs::remove_all(scratch_ / ("s1" + std::to_string(c.stopRequestAt)));
        fs::remove_all(scratch_ / ("s2" + std::to_string(c.stopRequestAt)));
    }
}

TEST(WorkerMessages, OutcomesAndTasksCrossWholeOrNotAtAll) {
    using namespace zv::batch;
    DocumentOutcome failure = DocumentOutcome::stoppingMessage(u"Неверный PIN-код \u00ab\u00bb", 0x8010006B);
    failure.verificationReport = R"([{"signer":"Иванов"}])";
    for (const DocumentOutcome& o : {DocumentOutcome::success(), failure, DocumentOutcome::unexpected()}) {
        const std::string message = encodeOutcome(o);
        const std::optional<DocumentOutcome> back = decodeOutcome(message);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->succeeded, o.succeeded);
        EXPECT_EQ(back->failureText, o.failureText);
        EXPECT_EQ(back->code, o.code);
        EXPECT_EQ(back->stopsRun, o.stopsRun);
        EXPECT_EQ(back->verificationReport, o.verificationReport);
        // Cut anywhere, or with a byte more: refused.
        for (std::size_t size = 0; size < message.size(); ++size)
            EXPECT_FALSE(decodeOutcome(message.substr(0, size))) << size;
        EXPECT_FALSE(decodeOutcome(message + "x"));
    }
    DocumentOutcome odd = DocumentOutcome::success();
    odd.stopsRun = true;
    // A success that also stops the run is refused when decoded.
    EXPECT_FALSE(decodeOutcome(encodeOutcome(odd))) << "a success that stops the run";

    const DocumentTask task{"/tmp/out/.zvpdf-1-2.partial", "/tmp/in/документ.pdf"};
    const std::optional<DocumentTask> back = decodeTask(encodeTask(task));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->document, task.document);
    EXPECT_EQ(back->signedCopy, task.signedCopy);

    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    Zarvena::UniqueFd a(ends[0]), b(ends[1]);
    ASSERT_TRUE(writeMessage(a.get(), "hello"));
    // The second argument is the largest message readMessage accepts.
    EXPECT_EQ(readMessage(b.get(), 5), "hello");
    ASSERT_TRUE(writeMessage(a.get(), "too long"));
    // The eight-byte message is over the limit of five.
    EXPECT_FALSE(readMessage(b.get(), 5)) << "a message over the limit";
    a.reset();
    // Once the other end is closed, a read finds the end of the stream and fails, and a write to
    // the closed peer fails too.
    EXPECT_FALSE(readMessage(b.get(), 100)) << "the end of the stream";
    EXPECT_FALSE(writeMessage(b.get(), "to nobody"));
}

}  // namespace
