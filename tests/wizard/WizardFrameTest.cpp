/*
 * Drives the wizard window through Qt Test and checks what the user sees: the header, button
 * captions and states, the progress list, the stop and close questions, and the result page. Each
 * fixture test builds a WizardFrame over a FakeBatchJob. The job's script sets an outcome for each
 * document and, with a Gate, can hold the run before a chosen document so the window can be
 * inspected mid-run. Pages are either StubView instances, which need no input so Next walks
 * straight to the progress page, or the frame's own page views. Message boxes are answered by a
 * polling timer armed before the click that opens them, and each notable state is saved as a
 * screenshot.
 */
#include "wizard/WizardFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "FakeBatchJob.h"
#include "RecordingSink.h"
#include "batch/HostDetection.h"
#include "support/QtApplicationEnvironment.h"
#include "wizard/PageView.h"
#include "wizard/RunViews.h"
#include "wizard/WizardProgram.h"

namespace zv::wizard {
namespace {

using test::FakeBatchJob;
using test::FakeScript;
using test::Gate;

// Creates the screenshot folder if needed and lets pending events run first, so the grab shows the
// latest layout. A failed save fails the test, but ASSERT_TRUE only returns from this helper, not
// from the caller.
void screenshot(QWidget& widget, const QString& name) {
    QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/") + name));
}

// The visible message box with that object name, once it is up.
QMessageBox* messageBox(const QString& name) {
    // Dialogs are top-level widgets in Qt, so scanning topLevelWidgets finds the box wherever it
    // was parented. A hidden box, or one with another object name, is skipped, so nullptr means
    // none is up yet.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box != nullptr && box->isVisible() && box->objectName() == name)
            return box;
    return nullptr;
}

// Answers the next message box `name` by pressing `button`, after `look`.
void answerBox(const QString& name, const QString& button, std::function<void(QMessageBox&)> look = {}) {
    auto* poll = new QTimer(QCoreApplication::instance());  // the application owns it until it ends itself
    poll->setInterval(10);
    // Using poll as the connection's context object ties the lambda to the timer. The lambda runs
    // inside the box's own event loop, so the answer arrives while the caller's click is still
    // inside its call, and the caller can check `look`'s effects right after the click returns.
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QMessageBox* box = messageBox(name);
        if (box == nullptr) return;
        // The timer is stopped and scheduled for deletion before the button is pressed. This keeps
        // it from answering a later box of the same name that appears after this one closes.
        poll->stop();
        poll->deleteLater();
        if (look) look(*box);
        // The button is found by its object name, so the box's buttons must carry names such as
        // "yes", "no" and "ok" for the callers below.
        box->findChild<QPushButton*>(button)->click();
    });
    poll->start();
}

// Pages 1 to 8 as simple as the frame allows: Next always enabled (Next
// only on the welcome page), the header texts of the real pages, "Запуск"
// on pages 7 and 8. The runs below need no input on them.
class StubLogic : public PageLogic {
public:
    StubLogic(WizardModel& model, MessageSink& messages, PageId id) : PageLogic(model, messages), id_(id) {}
    PageId id() const override { return id_; }
    bool isCover() const override { return id_ == PageId::Welcome; }
    // Two pages carry real header texts, so headers of realistic length appear in the screenshots.
    // The Requirements subtitle is the longest and is the one StartCaptionAndTheLongestHeader
    // captures.
    std::u16string title() const override {
        switch (id_) {
            case PageId::SignOrVerify:
                return u"Выбор действия с пакетом документов";
            case PageId::Requirements:
                return u"Параметры подписи";
            default:
                return u"Страница";
        }
    }
    std::u16string subtitle() const override {
        if (id_ == PageId::Requirements)
            return u"Укажите требуемый вид подписи: сертифицирующая или обычная. Также можно указать дополнительные "
                   u"критерии для поиска подписи.";
        return u"Подзаголовок страницы";
    }
    unsigned buttons() const override { return id_ == PageId::Welcome ? NextButton : BackButton | NextButton; }
    // An empty caption leaves the frame's default "Далее >", as StartCaptionAndTheLongestHeader
    // checks after going back to Folders.
    std::u16string nextCaption() const override {
        return id_ == PageId::Reason || id_ == PageId::Requirements ? u"Запуск" : u"";
    }

private:
    PageId id_;
};

// Page widget holding a StubLogic and a single label with the page's numeric id. The label sits at
// x=200 on the cover and at x=10 elsewhere.
class StubView : public PageView {
public:
    StubView(WizardModel& model, MessageSink& messages, PageId id) : logic_(model, messages, id) {
        auto* label = new QLabel(QStringLiteral("Страница %1").arg(static_cast<int>(id)), this);
        label->move(isCover() ? 200 : 10, 10);
    }
    PageLogic& logic() override { return logic_; }
    // Nothing to refresh, because the stub shows no model data.
    void refresh() override {}

private:
    bool isCover() const { return logic_.isCover(); }
    StubLogic logic_;
};

// Factory passed to the frame in place of WizardFrame::pageViews(). It is called with each PageId,
// and the returned unique_ptr hands ownership of the view to the caller.
WizardFrame::ViewMaker stubViews() {
    return [](PageId id, WizardModel& model, MessageSink& messages) -> std::unique_ptr<PageView> {
        return std::make_unique<StubView>(model, messages, id);
    };
}

class WizardFrameTest : public ::testing::Test {
protected:
    // The frame over a fake engine, with the stub pages or (realPages) the pages' own views.
    void makeFrame(FakeScript script, Gate* gate = nullptr, bool realPages = false) {
        // The open-path callback only records each requested path in `opened`, so the result
        // page's buttons can be checked by value without launching anything.
        frame_ = std::make_unique<WizardFrame>(
            model, std::make_unique<FakeBatchJob>(std::move(script), gate),
            [this](const std::u16string& path) { opened.push_back(path); },
            realPages ? WizardFrame::pageViews() : stubViews());
        frame_->show();
        // Waits until the window is mapped, so later clicks and grabs act on a laid-out widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    }
    WizardFrame& frame() { return *frame_; }
    // Frame buttons are found by object name: backButton, nextButton, cancelButton and
    // finishButton.
    QPushButton* button(const char* name) { return frame_->findChild<QPushButton*>(QLatin1String(name)); }
    void clickNext() {
        // Asserting enablement first turns a disabled Next into a clear failure, instead of a
        // click that silently does nothing.
        ASSERT_TRUE(button("nextButton")->isEnabled());
        QTest::mouseClick(button("nextButton"), Qt::LeftButton);
    }
    // Presses Next until page 9 shows.
    void walkToProgress() {
        // Capped at 10 presses, so a flow that never reaches Progress fails the assert instead of
        // looping. How many presses are needed depends on which pages the flow shows for the
        // model's mode.
        for (int i = 0; i < 10 && frame().flow().current() != PageId::Progress; ++i) clickNext();
        ASSERT_EQ(frame().flow().current(), PageId::Progress);
    }
    // The progress page's result list, found by object name; rows appear in it as the run reports
    // documents.
    QTreeWidget* documents() { return frame().view(PageId::Progress).findChild<QTreeWidget*>("documents"); }
    bool waitForEnd() {
        // The run counts as over once the flow offers Next alone, which is what the progress page
        // shows after its batch ends (see EngineRunTest). The wait gives up after 10 seconds.
        return QTest::qWaitFor([this] { return frame().flow().buttons() == NextButton; }, 10000);
    }

    // The frame writes run results back into this object, such as runResult, so tests set it up
    // before makeFrame and read it afterwards.
    WizardModel model;
    std::vector<std::u16string> opened;

private:
    // Held by pointer, so each test builds the frame only after adjusting the model and the
    // script.
    std::unique_ptr<WizardFrame> frame_;
};

// Uses the real page views to check the window title, the default captions and the header on the
// cover and on the first inner page, then checks that Back returns to Welcome.
TEST_F(WizardFrameTest, CoverAndInnerPages) {
    makeFrame(FakeScript{{0}}, nullptr, true);
    EXPECT_EQ(frame().windowTitle(), QStringLiteral("Мастер пакетной работы с электронной подписью"));
    EXPECT_EQ(frame().flow().current(), PageId::Welcome);
    // A cover page has no header (the welcome page's stand-in is no cover).
    EXPECT_EQ(frame().findChild<QWidget*>("header")->isVisible(), !frame().flow().currentPage().isCover());
    EXPECT_EQ(button("backButton")->text(), QStringLiteral("< Назад"));
    EXPECT_EQ(button("nextButton")->text(), QStringLiteral("Далее >"));
    EXPECT_EQ(button("cancelButton")->text(), QStringLiteral("Отмена"));
    // Finish stays hidden until the result page, where ResultPages expects it visible and enabled.
    EXPECT_FALSE(button("finishButton")->isVisible());
    screenshot(frame(), QStringLiteral("wizard-frame-cover.png"));

    clickNext();
    EXPECT_EQ(frame().flow().current(), PageId::SignOrVerify);
    EXPECT_TRUE(frame().findChild<QWidget*>("header")->isVisible());
    EXPECT_EQ(frame().findChild<QLabel*>("headerTitle")->text(),
              QString::fromStdU16String(frame().flow().currentPage().title()));
    screenshot(frame(), QStringLiteral("wizard-frame-inner.png"));

    QTest::mouseClick(button("backButton"), Qt::LeftButton);
    EXPECT_EQ(frame().flow().current(), PageId::Welcome);
}

// hideStartPage is set before construction, so the frame opens directly on the mode page and the
// welcome view is never shown.
TEST_F(WizardFrameTest, HiddenStartPageOpensOnTheModePage) {
    model.hideStartPage = true;
    makeFrame(FakeScript{{0}}, nullptr, true);
    EXPECT_EQ(frame().flow().current(), PageId::SignOrVerify);
    EXPECT_TRUE(frame().view(PageId::SignOrVerify).isVisible());
    EXPECT_FALSE(frame().view(PageId::Welcome).isVisible());
}

TEST_F(WizardFrameTest, StartCaptionAndTheLongestHeader) {
    model.mode = Mode::Verify;
    makeFrame(FakeScript{{0}});
    // In Verify mode, three presses pass Welcome, SignOrVerify and Folders and reach Requirements,
    // whose caption "Запуск" replaces "Далее >".
    for (int i = 0; i < 3; ++i) clickNext();
    ASSERT_EQ(frame().flow().current(), PageId::Requirements);
    EXPECT_EQ(button("nextButton")->text(), QStringLiteral("Запуск"));
    screenshot(frame(), QStringLiteral("wizard-frame-header-long.png"));
    QTest::mouseClick(button("backButton"), Qt::LeftButton);
    EXPECT_EQ(frame().flow().current(), PageId::Folders);
    EXPECT_EQ(button("nextButton")->text(), QStringLiteral("Далее >"));
}

// A sign run of ten documents, stopped in the third, through the window.
TEST_F(WizardFrameTest, RunStoppedByTheUserThenTheResultPage) {
    Gate gate;
    // Ten documents. The second document's outcome is 5, and row 1 later shows it as "Ошибка". The
    // gate holds the run before the third document's outcome, so three rows exist while it is
    // paused.
    FakeScript script{std::vector<std::uint32_t>(10, 0)};
    script.outcomes[1] = 5;
    script.waitBeforeOutcomeOf = 3;
    makeFrame(script, &gate);
    walkToProgress();
    // Three rows means two finished documents plus the third, still waiting on the gate. During
    // the run Back and Next are disabled and only Cancel works.
    ASSERT_TRUE(QTest::qWaitFor([this] { return documents()->topLevelItemCount() == 3; }, 10000));
    EXPECT_FALSE(button("backButton")->isEnabled());
    EXPECT_FALSE(button("nextButton")->isEnabled());
    EXPECT_TRUE(button("cancelButton")->isEnabled());
    EXPECT_EQ(frame().findChild<QLabel*>("headerTitle")->text(), QStringLiteral("Подпись документов"));
    EXPECT_TRUE(frame().view(PageId::Progress).findChild<QProgressBar*>("progress")->isVisible());
    EXPECT_FALSE(frame().view(PageId::Progress).findChild<QLabel*>("documentName")->isVisible());
    EXPECT_EQ(documents()->headerItem()->text(0), QStringLiteral("Имя файла"));
    EXPECT_EQ(documents()->headerItem()->text(1), QStringLiteral("Результат"));
    // The name column has a fixed width of 325, while the result column adapts to its longest
    // status text.
    EXPECT_EQ(documents()->columnWidth(0), 325);
    // At least 80, and wide enough for "Прерывание...".
    EXPECT_GE(documents()->columnWidth(1), 80);
    EXPECT_GE(documents()->columnWidth(1),
              documents()->fontMetrics().horizontalAdvance(QStringLiteral("Прерывание...")));
    EXPECT_EQ(documents()->topLevelItem(1)->text(1), QStringLiteral("Ошибка"));
    screenshot(frame(), QStringLiteral("wizard-frame-progress-running.png"));

    // The answer is armed before Cancel is clicked, because the click returns only after the box
    // closes. Pressing "yes" asks the run to stop, and the window must stay open.
    bool asked = false;
    answerBox(QStringLiteral("wizardMessage"), QStringLiteral("yes"), [&](QMessageBox& box) {
        asked = true;
        EXPECT_EQ(box.text(), QStringLiteral("Остановить обработку документов?"));
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Мастер пакетной работы с электронной подписью"));
        screenshot(box, QStringLiteral("wizard-frame-stop-question.png"));
    });
    QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(frame().isVisible());
    // The held third row shows "Прерывание..." and the window shows a wait cursor until the stop
    // completes.
    EXPECT_EQ(documents()->topLevelItem(2)->text(1), QStringLiteral("Прерывание..."));
    EXPECT_EQ(frame().cursor().shape(), Qt::WaitCursor);
    // A second Cancel while the stop is pending asks nothing.
    QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
    EXPECT_EQ(messageBox(QStringLiteral("wizardMessage")), nullptr);

    // Opening the gate lets the held document finish, so row 2 becomes "Успех". The engine then
    // stops and adds a fourth row carrying the cancel message instead of further documents.
    gate.open();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(frame().cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(frame().view(PageId::Progress).findChild<QProgressBar*>("progress")->isVisible());
    EXPECT_EQ(documents()->topLevelItem(2)->text(1), QStringLiteral("Успех"));
    EXPECT_EQ(documents()->topLevelItem(3)->text(0), QStringLiteral("Действие было отменено пользователем"));
    screenshot(frame(), QStringLiteral("wizard-frame-progress-stopped.png"));

    clickNext();
    EXPECT_EQ(frame().flow().current(), PageId::Finish);
    // The summary counts all ten documents, with two signed (the first and third, since the second
    // failed) and eight not.
    EXPECT_EQ(model.runResult, 1223u);
    EXPECT_EQ(frame().view(PageId::Finish).findChild<QPlainTextEdit*>("summary")->toPlainText(),
              QStringLiteral("Действие было отменено пользователем\n\nВсего документов PDF: 10\nПодписано: 2\nНе "
                             "подписано: 8"));
}

// One run for the parametrised test: the mode, the outcome of each document, the engine's final
// result, and screenshot file names. `running` is null where no mid-run shot is taken.
struct ResultPageCase {
    const char* name;
    Mode mode;
    std::vector<std::uint32_t> outcomes;
    std::optional<std::uint32_t> result;
    const char* running;
    const char* done;
    const char* finish;
};

class ResultPages : public WizardFrameTest, public ::testing::WithParamInterface<ResultPageCase> {};

TEST_P(ResultPages, RunToTheEndAndFinish) {
    const ResultPageCase& c = GetParam();
    model.mode = c.mode;
    // This folder is what the result page's openSigned button is expected to pass to the open
    // callback.
    model.settings.DirTrueForSign = u"/srv/signed";
    Gate gate;
    FakeScript script{c.outcomes};
    script.result = c.result;
    // The gate holds before the fourth outcome, so four rows show in the mid-run screenshot.
    script.waitBeforeOutcomeOf = 4;
    makeFrame(script, &gate);
    walkToProgress();
    ASSERT_TRUE(QTest::qWaitFor([this] { return documents()->topLevelItemCount() == 4; }, 10000));
    if (c.running != nullptr) screenshot(frame(), QString::fromLatin1(c.running));
    gate.open();
    ASSERT_TRUE(waitForEnd());
    screenshot(frame(), QString::fromLatin1(c.done));

    clickNext();
    ASSERT_EQ(frame().flow().current(), PageId::Finish);
    // On the result page, Finish replaces Next, Back is disabled, and Cancel becomes a disabled
    // "Закрыть".
    EXPECT_TRUE(button("finishButton")->isVisible());
    EXPECT_TRUE(button("finishButton")->isEnabled());
    EXPECT_FALSE(button("nextButton")->isVisible());
    EXPECT_FALSE(button("backButton")->isEnabled());
    EXPECT_FALSE(button("cancelButton")->isEnabled());
    EXPECT_EQ(button("cancelButton")->text(), QStringLiteral("Закрыть"));
    EXPECT_FALSE(frame().view(PageId::Finish).findChild<QLabel*>("statusIcon")->isVisible());
    EXPECT_FALSE(frame().view(PageId::Finish).findChild<QLabel*>("statusLine")->isVisible());
    screenshot(frame(), QString::fromLatin1(c.finish));

    // Both result-page buttons go through the frame's open callback. The log path "/tmp/batch.log"
    // comes from the fake job, since the model sets none, and the signed folder comes from the
    // model.
    QTest::mouseClick(frame().view(PageId::Finish).findChild<QPushButton*>("openLog"), Qt::LeftButton);
    QTest::mouseClick(frame().view(PageId::Finish).findChild<QPushButton*>("openSigned"), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::u16string>{u"/tmp/batch.log", u"/srv/signed"}));

    // Finish closes the wizard with Accepted, whereas Cancel on an ordinary page gives Rejected.
    QTest::mouseClick(button("finishButton"), Qt::LeftButton);
    EXPECT_FALSE(frame().isVisible());
    EXPECT_EQ(frame().result(), QDialog::Accepted);
}

// Sign has two failed documents out of ten, and Verify has six clean ones. In Failure the fourth
// document fails and the engine reports a nonzero final result; it has no mid-run screenshot.
INSTANTIATE_TEST_SUITE_P(BothModes, ResultPages,
                         ::testing::Values(ResultPageCase{"Sign",
                                                          Mode::Sign,
                                                          {0, 5, 0, 0, 0, 5, 0, 0, 0, 0},
                                                          0,
                                                          "wizard-frame-progress-sign.png",
                                                          "wizard-frame-progress-done-sign.png",
                                                          "wizard-frame-finish-sign.png"},
                                           ResultPageCase{"Verify",
                                                          Mode::Verify,
                                                          {0, 0, 0, 0, 0, 0},
                                                          0,
                                                          "wizard-frame-progress-verify.png",
                                                          "wizard-frame-progress-done-verify.png",
                                                          "wizard-frame-finish-verify.png"},
                                           ResultPageCase{"Failure",
                                                          Mode::Sign,
                                                          {0, 0, 0, 5},
                                                          0x80090016u,
                                                          nullptr,
                                                          "wizard-frame-progress-failed.png",
                                                          "wizard-frame-finish-failed.png"}),
                         [](const ::testing::TestParamInfo<ResultPageCase>& testCase) {
                             // Names each instance after its case, giving test names such as
                             // BothModes/ResultPages.RunToTheEndAndFinish/Sign.
                             return std::string(testCase.param.name);
                         });

TEST_F(WizardFrameTest, PreparationFailureEndsOnTheResultPage) {
    FakeScript script{{0, 0}};
    // A BatchError thrown while the run is being prepared ends it before any document. The code 3
    // passed here must appear in the summary as "(0x80070003 )".
    script.prepareThrows = [] { throw batch::BatchError(3, "no log folder"); };
    makeFrame(script);
    walkToProgress();
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(
        frame().view(PageId::Progress).findChild<QLabel*>("status")->text().startsWith(QStringLiteral("Ошибка: ")));
    clickNext();
    EXPECT_EQ(frame().flow().current(), PageId::Finish);
    EXPECT_TRUE(frame()
                    .view(PageId::Finish)
                    .findChild<QPlainTextEdit*>("summary")
                    ->toPlainText()
                    .endsWith(QStringLiteral(" (0x80070003 )")));
}

// Outside a run, Cancel closes the wizard at once without a question, and the dialog result is
// Rejected.
TEST_F(WizardFrameTest, CancelOnAnOrdinaryPageClosesTheWizard) {
    makeFrame(FakeScript{{0}});
    clickNext();
    QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(frame().isVisible());
    EXPECT_EQ(frame().result(), QDialog::Rejected);
}

TEST_F(WizardFrameTest, ClosingDuringARunAsksFirst) {
    Gate gate;
    FakeScript script{std::vector<std::uint32_t>(4, 0)};
    script.waitBeforeOutcomeOf = 2;
    makeFrame(script, &gate);
    walkToProgress();
    ASSERT_TRUE(QTest::qWaitFor([this] { return documents()->topLevelItemCount() == 2; }, 10000));
    // Answering "no" to the close question keeps the window open and the run going, with Next
    // still unavailable.
    answerBox(QStringLiteral("wizardMessage"), QStringLiteral("no"));
    frame().close();
    EXPECT_TRUE(frame().isVisible());
    EXPECT_FALSE(frame().flow().currentPage().buttons() & NextButton);
    gate.open();
    ASSERT_TRUE(waitForEnd());
    // Once the run has ended, closing needs no answer and the window hides.
    frame().close();
    EXPECT_FALSE(frame().isVisible());
}

// Page 9 over the real engine and the Qt queue: a folder without documents
// never starts the host, and the run ends with its log written.
TEST(EngineRunTest, EmptyFolderEndsWithItsLog) {
    // A fixed folder under HOME (or /tmp) is cleared first, so files from an earlier run cannot
    // count. The empty "in" folder gives zero documents.
    const std::filesystem::path root =
        std::filesystem::path(std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/tmp") / "engine-run";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "in");
    // Both modes read the same empty input folder. The "out" and "logs" folders are not created
    // here.
    for (const Mode mode : {Mode::Sign, Mode::Verify}) {
        WizardModel model;
        model.mode = mode;
        model.settings.DirInForSign = (root / "in").u16string();
        model.settings.DirTrueForSign = (root / "out").u16string();
        model.settings.DirInForVerify = (root / "in").u16string();
        model.settings.DirLog = (root / "logs").u16string();
        test::RecordingSink sink;
        // The progress view is built on its own, without a frame, over the real engine job and a
        // Qt UI queue; create() starts the run.
        const std::unique_ptr<PageView> page = makeProgressView(model, sink, makeEngineJob(), makeQtUiQueue());
        page->logic().create();
        // The progress page's logic also implements BatchStop, which reports when the batch has
        // ended. If it did not, the reference dynamic_cast would throw.
        auto& stop = dynamic_cast<BatchStop&>(page->logic());
        ASSERT_TRUE(QTest::qWaitFor([&] { return stop.batchEnded(); }, 10000));
        EXPECT_EQ(model.runResult, 0u);
        EXPECT_EQ(model.totalCount, 0);
        EXPECT_EQ(model.successfulCount, 0);
        // Even with nothing to process, the run records a log path, and that file must exist.
        ASSERT_FALSE(model.logPath.empty());
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(model.logPath)));
        EXPECT_EQ(page->logic().buttons(), NextButton);
    }
}

TEST(WizardProgramTest, HostMissingMessage) {
    bool shown = false;
    // The "hostMissing" box must appear either way and is answered with "ok"; its text must match
    // kHostMissing exactly.
    answerBox(QStringLiteral("hostMissing"), QStringLiteral("ok"), [&](QMessageBox& box) {
        shown = true;
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        EXPECT_EQ(box.text(), QString::fromStdU16String(kHostMissing));
        screenshot(box, QStringLiteral("wizard-frame-host-missing.png"));
    });
    if (batch::IsHostInstalled()) {
        // When a host is installed, the whole program would go past the message, so only the
        // message function is called.
        showHostMissing();
    } else {
        // The test sandbox has no host: the program shows only the message.
        EXPECT_EQ(runWizardProgram(), 0);
    }
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace zv::wizard
