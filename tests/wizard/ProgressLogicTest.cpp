/*
 * Tests the batch-progress page logic and the result page after it. ProgressLogic runs over a
 * FakeBatchJob, which plays a scripted list of per-document outcomes, and a ManualQueue, which
 * holds the worker's posted calls until the test drains them on this thread. makePage keeps plain
 * pointers to the job and queue it hands over, so tests can read what the engine was given and
 * pump calls up to a chosen state. A Gate can hold the script before one document's outcome, so a
 * test can look at the page in the middle of a run. After a run, finish() builds FinishLogic over
 * the same model to check what the result page makes of runResult and the counts.
 */
#include "wizard/ProgressLogic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeBatchJob.h"
#include "RecordingSink.h"
#include "wizard/FinishLogic.h"
#include "zvlib/SystemErrorText.h"

namespace zv::wizard {
namespace {

using test::FakeBatchJob;
using test::FakeScript;
using test::Gate;
using test::ManualQueue;
using test::RecordingSink;

// Ten documents; the listed ones (from 1) fail with code 5.
std::vector<std::uint32_t> tenWithFailures(std::vector<int> failing) {
    // Every slot starts at 0, which the page counts as success.
    std::vector<std::uint32_t> outcomes(10, 0);
    // Indexes are 1-based, so {2, 5} writes slots 1 and 4, the second and fifth documents.
    for (int index : failing) outcomes[static_cast<std::size_t>(index - 1)] = 5;
    return outcomes;
}

// Both ProgressLogic and FinishLogic read and write the shared model and sink, so a test can run
// page 9 and then check page 10 over the same state.
class ProgressLogicTest : public ::testing::Test {
protected:
    // Makes page 9 over a fake engine playing `script`.
    void makePage(FakeScript script, Gate* gate = nullptr) {
        // The raw pointers are taken before ownership moves into the page, and they stay valid
        // only while page_ lives.
        auto job = std::make_unique<FakeBatchJob>(std::move(script), gate);
        job_ = job.get();
        auto queue = std::make_unique<ManualQueue>();
        queue_ = queue.get();
        // The save callback counts saves and records the Observer the model held at that moment,
        // which shows whether the observer was set before or after saving.
        page_ = std::make_unique<ProgressLogic>(model, sink, std::move(job), std::move(queue),
                                                [this](const WizardModel& saved) {
                                                    ++saves;
                                                    observerAtSave = saved.settings.Observer;
                                                });
    }
    ProgressLogic& page() { return *page_; }
    FakeBatchJob& job() { return *job_; }
    bool runToEnd() {
        // Runs queued calls on this thread until the page reports the batch ended. Callers assert
        // the result, so a run that never ends fails before later checks read a half-finished
        // page.
        return queue_->drainUntil([this] { return page_->batchEnded(); });
    }
    // Page 10 as the wizard shows it after this run.
    std::unique_ptr<FinishLogic> finish() {
        // The opener only records paths, so tests see what the page asks to open without launching
        // anything.
        auto logic =
            std::make_unique<FinishLogic>(model, sink, [this](const std::u16string& path) { opened.push_back(path); });
        // The page is activated before it is returned, as the wizard enters it, so the getters
        // reflect the model as page 9 left it.
        logic->activate();
        return logic;
    }

    WizardModel model;
    RecordingSink sink;
    int saves = 0;
    // Stays null when no save happened.
    const batch::BatchObserver* observerAtSave = nullptr;
    std::vector<std::u16string> opened;
    // The queue is protected so tests can drain up to intermediate conditions, such as a row
    // count.
    ManualQueue* queue_ = nullptr;

private:
    FakeBatchJob* job_ = nullptr;
    std::unique_ptr<ProgressLogic> page_;
};

TEST_F(ProgressLogicTest, StartSavesTheSettingsAndHandsThemWithThePinToTheEngine) {
    model.pin = u"1234";
    model.settings.DirInForSign = u"/in";
    model.settings.Reason = u"Подпись документа";
    makePage(FakeScript{{0, 0}});
    // No buttons before create, and none while running: the user has no way to leave until the
    // batch ends.
    EXPECT_EQ(page().buttons(), NoButtons);
    page().create();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(observerAtSave, nullptr);  // the observer is never stored
    ASSERT_TRUE(job().preparedMode.has_value());
    EXPECT_EQ(*job().preparedMode, Mode::Sign);
    EXPECT_EQ(job().prepared.Pin, u"1234");
    EXPECT_EQ(job().prepared.DirInForSign, u"/in");
    EXPECT_EQ(job().prepared.Reason, u"Подпись документа");
    // The engine's settings carry the PIN and the observer, while the model keeps the same
    // observer but an empty Pin, so the PIN never sits in the model's settings.
    EXPECT_NE(job().prepared.Observer, nullptr);
    EXPECT_EQ(model.settings.Observer, job().prepared.Observer);
    EXPECT_TRUE(model.settings.Pin.empty());
    // The preparation's announcements arrive at once, on this thread.
    EXPECT_EQ(page().total(), 2);
    // The log path reported during preparation is copied into the model, where the result page's
    // open-log action reads it.
    EXPECT_EQ(model.logPath, u"/tmp/batch.log");
    EXPECT_TRUE(page().running());
    EXPECT_EQ(page().buttons(), NoButtons);
    // Next appears only once the batch has ended and running() has turned false.
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(page().buttons(), NextButton);
    EXPECT_FALSE(page().running());
}

TEST_F(ProgressLogicTest, EachDocumentGetsARowAndTheStatusLineCounts) {
    Gate gate;
    // Document 2 fails, and the script holds before document 3's outcome until the gate opens, so
    // three rows exist with the third still in progress.
    FakeScript script{tenWithFailures({2})};
    script.waitBeforeOutcomeOf = 3;
    makePage(script, &gate);
    page().create();
    ASSERT_TRUE(queue_->drainUntil([this] { return page().rows().size() == 3; }));
    EXPECT_EQ(page().status(), u"Выполняется подпись документа 3 из 10");
    EXPECT_EQ(page().documentName(), u"doc03.pdf");
    // position() is 2 while the third document runs, so it counts finished documents; after the
    // run it reaches 10.
    EXPECT_EQ(page().position(), 2);
    // The running row shows a placeholder result until its outcome arrives; the failed one shows
    // the error text.
    EXPECT_EQ(page().rows(),
              (std::vector<DocumentRow>{{u"doc01.pdf", u"Успех"}, {u"doc02.pdf", u"Ошибка"}, {u"doc03.pdf", u"..."}}));
    gate.open();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(page().rows().size(), 10u);
    EXPECT_EQ(page().position(), 10);
}

TEST_F(ProgressLogicTest, VerificationNamesItsDocumentsAsChecked) {
    // The mode is set before makePage, so the title and subtitle already follow it before create.
    model.mode = Mode::Verify;
    Gate gate;
    FakeScript script{{0, 0, 0}};
    script.waitBeforeOutcomeOf = 2;
    makePage(script, &gate);
    EXPECT_EQ(page().title(), u"Проверка документов");
    EXPECT_EQ(page().subtitle(), u"Проверка электронной подписи в выбранных документах.");
    page().create();
    ASSERT_TRUE(queue_->drainUntil([this] { return page().rows().size() == 2; }));
    EXPECT_EQ(page().status(), u"Выполняется проверка документа 2 из 3");
    gate.open();
    ASSERT_TRUE(runToEnd());
}

TEST_F(ProgressLogicTest, SignModeHeader) {
    // An empty script is enough here, because the header texts depend only on the mode, which is
    // Sign by default.
    makePage(FakeScript{{}});
    EXPECT_EQ(page().title(), u"Подпись документов");
    EXPECT_EQ(page().subtitle(), u"Cоздание электронной подписи в выбранных документах.");
}

// How a batch ends, on page 9 and then on page 10.
struct EndCase {
    const char* name;
    Mode mode;
    std::vector<std::uint32_t> outcomes;
    // The code the fake engine ends the run with.
    std::optional<std::uint32_t> result;
    std::u16string status;
    std::u16string documentName;
    // What the page stores in model.runResult; in every case below it equals result.
    std::uint32_t runResult;
    // Count of zero outcomes, e.g. 10 documents minus the three failures in {2, 5, 9} gives 7.
    std::int32_t successful;
    // Result-page verdict: true for 0 and for the positive 80, false for 0x80070005, which the
    // cases treat as a negative code.
    bool succeeded;
    std::u16string summary;
};

class BatchEnd : public ProgressLogicTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(BatchEnd, ShowsTheOutcome) {
    const EndCase& c = GetParam();
    model.mode = c.mode;
    FakeScript script{c.outcomes};
    script.result = c.result;
    makePage(script);
    page().create();
    // No gate, so the whole script plays out while the queue drains.
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(page().status(), c.status);
    EXPECT_EQ(page().documentName(), c.documentName);
    EXPECT_EQ(page().buttons(), NextButton);
    EXPECT_EQ(model.runResult, c.runResult);
    EXPECT_EQ(model.successfulCount, c.successful);
    EXPECT_EQ(model.totalCount, static_cast<std::int32_t>(c.outcomes.size()));
    // totalCount matches the outcome count even when it is 0, and Next is accepted once the batch
    // has ended.
    EXPECT_TRUE(page().next());

    // The result page is built after page 9 is done, so it reads the counts and runResult that
    // page 9 wrote.
    const auto result = finish();
    EXPECT_EQ(result->succeeded(), c.succeeded);
    EXPECT_EQ(result->statusText(),
              c.succeeded ? u"Работа мастера успешно завершена." : u"В процессе работы мастера произошла ошибка.");
    EXPECT_EQ(result->summary(), c.summary);
}

// The text is read from the running system, so expectations are built from it rather than from a
// fixed string.
const std::u16string kAccessDenied = Zarvena::systemErrorText(0x80070005u);

// The cases cover per-document failures that still count as success, a positive code that is
// success, a negative code whose system text and hex form appear in the summary, and an empty
// folder with zero counts. The name field becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Results, BatchEnd,
    ::testing::Values(EndCase{"ThreeOfTenFailedWithErrorsIgnored", Mode::Sign, tenWithFailures({2, 5, 9}), 0,
                              u"Подписание пакета документов PDF завершено", u"Нажмите кнопку \"Далее\"", 0, 7, true,
                              u"Всего документов PDF: 10\r\nПодписано: 7\r\nНе подписано: 3"},
                      EndCase{"VerifiedAll", Mode::Verify, tenWithFailures({}), 0,
                              u"Проверка пакета документов PDF завершена", u"Нажмите кнопку \"Далее\"", 0, 10, true,
                              u"Всего документов PDF: 10\r\nУспешно проверено: 10\r\nНе проверено: 0"},
                      EndCase{"PositiveCodeCountsAsSuccess", Mode::Sign, tenWithFailures({4}), 80,
                              u"Подписание пакета документов PDF завершено", u"Нажмите кнопку \"Далее\"", 80, 9, true,
                              u"Всего документов PDF: 10\r\nПодписано: 9\r\nНе подписано: 1"},
                      EndCase{"NegativeCodeShowsTheSystemText", Mode::Sign, tenWithFailures({1}), 0x80070005u,
                              u"Ошибка: " + kAccessDenied,
                              u"Для просмотра подробной информации об ошибке нажмите кнопку \"Далее\"", 0x80070005u, 9,
                              false, kAccessDenied + u" (0x80070005 )"},
                      EndCase{"EmptyFolder",
                              Mode::Verify,
                              {},
                              0,
                              u"Проверка пакета документов PDF завершена",
                              u"Нажмите кнопку \"Далее\"",
                              0,
                              0,
                              true,
                              u"Всего документов PDF: 0\r\nУспешно проверено: 0\r\nНе проверено: 0"}),
    [](const ::testing::TestParamInfo<EndCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(ProgressLogicTest, StopDuringTheThirdOfTenDocuments) {
    Gate gate;
    FakeScript script{tenWithFailures({})};
    // The stop is meant to arrive while document 3 is being processed.
    script.waitBeforeOutcomeOf = 3;
    makePage(script, &gate);
    page().create();
    ASSERT_TRUE(queue_->drainUntil([this] { return page().rows().size() == 3; }));
    EXPECT_FALSE(page().stopPending());

    // Confirming only requests the stop: the current row shows an interrupting marker, and the
    // buttons stay hidden until the worker has finished that document.
    page().confirmStop();
    EXPECT_TRUE(page().stopPending());
    EXPECT_EQ(page().rows()[2].result, u"Прерывание...");
    EXPECT_EQ(page().buttons(), NoButtons);
    page().confirmStop();  // a second one changes nothing
    EXPECT_EQ(page().rows().size(), 3u);

    gate.open();
    ASSERT_TRUE(runToEnd());
    // The engine completed document 3 and then stopped, so three documents were handled.
    EXPECT_EQ(job().stoppedAfter, 3);
    EXPECT_FALSE(page().stopPending());
    // A fourth row carries the cancellation text in its name column and an empty result.
    ASSERT_EQ(page().rows().size(), 4u);
    // The third row follows what the engine did with the document.
    EXPECT_EQ(page().rows()[2], (DocumentRow{u"doc03.pdf", u"Успех"}));
    EXPECT_EQ(page().rows()[3], (DocumentRow{u"Действие было отменено пользователем", u""}));
    EXPECT_EQ(page().status(), u"Действие было отменено пользователем");
    EXPECT_EQ(page().documentName(), u"");
    // A confirmed stop stores 1223 as the run result.
    EXPECT_EQ(model.runResult, 1223u);
    EXPECT_EQ(page().buttons(), NextButton);
    model.runResult = 0;  // Next after a confirmed stop sets it again
    EXPECT_TRUE(page().next());
    EXPECT_EQ(model.runResult, 1223u);

    const auto result = finish();
    // The result page counts a cancelled run as success. Its summary puts the cancellation line
    // and a blank line before the counts, and the seven untouched documents count as not signed.
    EXPECT_TRUE(result->succeeded());
    EXPECT_EQ(
        result->summary(),
        u"Действие было отменено пользователем\r\n\r\nВсего документов PDF: 10\r\nПодписано: 3\r\nНе подписано: 7");
}

// Errors the engine raises end the batch like a failed run; nothing waits.
struct RaisedCase {
    const char* name;
    // True puts the throw in prepare, inside create; false puts it in the run on the worker.
    bool inPreparation;
    std::function<void()> raise;
    // Expected stored code: a small BatchError code such as 3 becomes 0x80070003, a code already
    // in that form is kept, and any other exception becomes 0x80004005.
    std::uint32_t runResult;
};

class EngineRaises : public ProgressLogicTest, public ::testing::WithParamInterface<RaisedCase> {};

TEST_P(EngineRaises, TheResultPageShowsTheError) {
    const RaisedCase& c = GetParam();
    // Exactly one of the two script hooks gets the thrower, picked by inPreparation.
    FakeScript script{{0, 0}};
    (c.inPreparation ? script.prepareThrows : script.runThrows) = c.raise;
    makePage(script);
    page().create();
    // A throw during preparation ends the batch inside create, before any queued call runs.
    if (c.inPreparation) {
        EXPECT_TRUE(page().batchEnded());
        EXPECT_FALSE(page().running());
    }
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(model.runResult, c.runResult);
    EXPECT_EQ(page().buttons(), NextButton);
    EXPECT_EQ(page().status(), u"Ошибка: " + Zarvena::systemErrorText(c.runResult));
    EXPECT_TRUE(page().next());
    const auto result = finish();
    EXPECT_FALSE(result->succeeded());
    // %#lx prints lowercase hex with a 0x prefix, e.g. 0x80070003, which is ten characters plus
    // the terminator and fits the buffer.
    char code[16];
    std::snprintf(code, sizeof code, "%#lx", static_cast<unsigned long>(c.runResult));
    // Widening char by char works because the formatted code is plain ASCII.
    EXPECT_EQ(result->summary(),
              Zarvena::systemErrorText(c.runResult) + u" (" + std::u16string(code, code + std::strlen(code)) + u" )");
}

INSTANTIATE_TEST_SUITE_P(
    Errors, EngineRaises,
    ::testing::Values(
        // A Win32 code takes its HRESULT form, so that it never reads as success.
        RaisedCase{"BatchErrorWhilePreparing", true, [] { throw batch::BatchError(3, "no log folder"); }, 0x80070003u},
        RaisedCase{"HresultWhilePreparing", true, [] { throw batch::BatchError(0x80090016u, "no key set"); },
                   0x80090016u},
        RaisedCase{"AnythingElseWhilePreparing", true, [] { throw std::runtime_error("broken"); }, 0x80004005u},
        RaisedCase{"BatchErrorWhileRunning", false, [] { throw batch::BatchError(5, "denied"); }, 0x80070005u},
        RaisedCase{"AnythingElseWhileRunning", false, [] { throw 42; }, 0x80004005u}),
    [](const ::testing::TestParamInfo<RaisedCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(ProgressLogicTest, ThePageGoneDuringARunStopsTheBatchAndWaitsForIt) {
    // A thousand documents keep the run going when the fixture is torn down.
    FakeScript script{std::vector<std::uint32_t>(1000, 0)};
    makePage(script);
    page().create();
    // Two rows prove the worker is past the first document and still mid-batch.
    ASSERT_TRUE(queue_->drainUntil([this] { return page().rows().size() == 2; }));
    // The destructor sets the stop and joins the worker; no call reaches the
    // page after that.
}

// No run happens here: the model is filled directly, so the result page is checked on its own.
TEST_F(ProgressLogicTest, ResultPageOpensTheLogAndTheSignedDocumentsFolder) {
    model.mode = Mode::Verify;
    model.settings.DirTrueForSign = u"/home/user/signed";
    model.logPath = u"/home/user/logs/batch.log";
    model.runResult = 0;
    const auto result = finish();
    result->openLog();
    result->openSignedDocuments();
    // Open requests follow call order: the log file first, then the folder taken from
    // DirTrueForSign, even in Verify mode.
    EXPECT_EQ(opened, (std::vector<std::u16string>{u"/home/user/logs/batch.log", u"/home/user/signed"}));
    // The result page is a cover page whose only button is Finish.
    EXPECT_EQ(result->id(), PageId::Finish);
    EXPECT_TRUE(result->isCover());
    EXPECT_EQ(result->buttons(), FinishButton);
}

// With runResult at its default and no run, the result page reports failure with 0x80004005.
TEST_F(ProgressLogicTest, ResultPageStartsFromANotEndedRunAsAFailure) {
    const auto result = finish();
    EXPECT_FALSE(result->succeeded());
    EXPECT_EQ(result->summary(), Zarvena::systemErrorText(0x80004005u) + u" (0x80004005 )");
}

}  // namespace
}  // namespace zv::wizard
