/*
 * Tests the wizard's page navigation with stub pages that count what the flow asks of them, and a
 * stub progress page that also answers the batch-stop questions. The fixture builds ten stubs in
 * PageId order. It builds and starts the flow only on the first flow() call, so a test can set
 * model fields such as hideStartPage first. Questions go to a RecordingSink: it keeps every asked
 * message in `asked` and replies with `answer`. A parameterized table checks each Next and Back
 * step in both modes. Separate tests cover the hidden start page, page creation, refused steps,
 * captions, Cancel during a batch and Finish.
 */
#include "wizard/WizardFlow.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RecordingSink.h"

namespace zv::wizard {
namespace {

using test::RecordingSink;

// A page as the flow sees it: counts what the flow asks of it.
class StubPage : public PageLogic {
public:
    StubPage(WizardModel& model, MessageSink& messages, PageId id) : PageLogic(model, messages), id_(id) {}

    PageId id() const override { return id_; }
    // Only the welcome and result pages report themselves as cover pages.
    bool isCover() const override { return id_ == PageId::Welcome || id_ == PageId::Finish; }
    void create() override { ++created; }
    void activate() override { ++activated; }
    // The flow checks this mask before it forwards Next or Back. If a button is absent from the
    // mask, the page's next() or back() is never called and its counters stay unchanged.
    unsigned buttons() const override { return enabled; }
    std::u16string nextCaption() const override { return caption; }
    // Only the mode page writes model_.mode, copying chosenMode, so the branch after Folders
    // follows whatever the test set there. Returning acceptNext lets a test refuse the step after
    // the page was asked.
    bool next() override {
        ++nexts;
        if (id_ == PageId::SignOrVerify) model_.mode = chosenMode;
        return acceptNext;
    }
    void back() override { ++backs; }

    int created = 0;
    int activated = 0;
    int nexts = 0;
    int backs = 0;
    // The default mask offers both buttons. The fixture narrows Welcome to Next only and Finish to
    // Finish only.
    unsigned enabled = BackButton | NextButton;
    bool acceptNext = true;
    std::u16string caption;
    Mode chosenMode = Mode::Sign;

private:
    PageId id_;
};

// The progress page: no buttons while its batch runs.
class StubProgress : public StubPage, public BatchStop {
public:
    StubProgress(WizardModel& model, MessageSink& messages, PageId id) : StubPage(model, messages, id) {
        enabled = NextButton;
    }
    // While the batch runs the page offers no buttons, so flow().buttons() is NoButtons. Once
    // `ended` is set it falls back to Next only.
    unsigned buttons() const override { return ended ? enabled : NoButtons; }
    // Next leaves the progress page only after the batch has ended.
    bool next() override {
        ++nexts;
        return ended;
    }
    bool batchEnded() const override { return ended; }
    bool stopPending() const override { return stopping; }
    // Sets the flag that stopPending() reports, so a later Cancel finds a stop already pending and
    // neither asks again nor stops again.
    void confirmStop() override {
        stopping = true;
        ++stops;
    }

    bool ended = false;
    bool stopping = false;
    int stops = 0;
};

class WizardFlowTest : public ::testing::Test {
protected:
    WizardFlowTest() {
        // Ids 1 to 10 are cast to PageId, and page() reads index id - 1, so each stub sits at its
        // PageId's value minus one.
        for (int id = 1; id <= 10; ++id) {
            const auto page = static_cast<PageId>(id);
            if (page == PageId::Progress) {
                auto progress = std::make_unique<StubProgress>(model, sink, page);
                progress_ = progress.get();
                pages_.push_back(std::move(progress));
            } else {
                pages_.push_back(std::make_unique<StubPage>(model, sink, page));
            }
        }
        // The welcome page offers only Next, and both start pages (Reason, Requirements) carry the
        // start caption the flow should show on them.
        page(PageId::Welcome).enabled = NextButton;
        page(PageId::Reason).caption = u"Запуск";
        page(PageId::Requirements).caption = u"Запуск";
        page(PageId::Finish).enabled = FinishButton;
    }

    StubPage& page(PageId id) { return *pages_[static_cast<std::size_t>(id) - 1]; }
    StubProgress& progress() { return *progress_; }

    // The flow is created lazily and started at once, so settings made before the first call shape
    // its page order and first page.
    WizardFlow& flow() {
        if (!flow_) {
            std::vector<PageLogic*> logics;
            for (auto& p : pages_) logics.push_back(p.get());
            flow_ = std::make_unique<WizardFlow>(model, sink, logics);
            flow_->start();
        }
        return *flow_;
    }

    // Presses Next until `target` shows, choosing `mode` on the mode page.
    void walkTo(PageId target, Mode mode) {
        page(PageId::SignOrVerify).chosenMode = mode;
        // Marking the batch ended lets the walk pass through Progress. The ten-step bound stops a
        // walk that never reaches `target`, and any refused Next fails the assertion.
        progress().ended = true;
        for (int step = 0; step < 10 && flow().current() != target; ++step) ASSERT_TRUE(flow().next());
        ASSERT_EQ(flow().current(), target);
    }

    WizardModel model;
    RecordingSink sink;

private:
    std::vector<std::unique_ptr<StubPage>> pages_;
    StubProgress* progress_ = nullptr;
    std::unique_ptr<WizardFlow> flow_;
};

struct NavigationCase {
    const char* name;
    Mode mode;
    PageId from;
    bool next;                 // else Back
    std::optional<PageId> to;  // nullopt: stays
};

class NavigationTable : public WizardFlowTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigationTable, MovesAsTheTableSays) {
    const NavigationCase& c = GetParam();
    // The walk is made with this case's mode, so the branch after Folders is the one the case
    // names.
    walkTo(c.from, c.mode);
    // The step itself: every page offers both buttons here, so only the
    // table decides (the result page keeps Finish only, as it has).
    if (c.from != PageId::Finish) page(c.from).enabled = BackButton | NextButton;
    // Progress accepts Next only once its batch has ended, so the stepped page is never held back
    // by a running batch.
    progress().ended = true;
    // A move happens exactly when the case names a target; otherwise the page stays. For example,
    // SignFinishNext: Finish offers only the Finish button, so next() returns false and the
    // current page is still Finish.
    const bool moved = c.next ? flow().next() : flow().back();
    EXPECT_EQ(moved, c.to.has_value());
    EXPECT_EQ(flow().current(), c.to.value_or(c.from));
}

constexpr Mode S = Mode::Sign;
constexpr Mode V = Mode::Verify;
using P = PageId;

// Steps shared by both modes (welcome, mode Back) are listed only for signing; the verify cases
// cover the branch from Folders on. Each test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    BothModes, NavigationTable,
    ::testing::Values(NavigationCase{"SignWelcomeNext", S, P::Welcome, true, P::SignOrVerify},
                      NavigationCase{"SignWelcomeBack", S, P::Welcome, false, std::nullopt},
                      NavigationCase{"SignModeNext", S, P::SignOrVerify, true, P::Folders},
                      NavigationCase{"SignModeBack", S, P::SignOrVerify, false, P::Welcome},
                      NavigationCase{"SignFoldersNext", S, P::Folders, true, P::Certificate},
                      NavigationCase{"SignFoldersBack", S, P::Folders, false, P::SignOrVerify},
                      NavigationCase{"SignCertificateNext", S, P::Certificate, true, P::Format},
                      NavigationCase{"SignCertificateBack", S, P::Certificate, false, P::Folders},
                      NavigationCase{"SignFormatNext", S, P::Format, true, P::Appearance},
                      NavigationCase{"SignFormatBack", S, P::Format, false, P::Certificate},
                      NavigationCase{"SignAppearanceNext", S, P::Appearance, true, P::Reason},
                      NavigationCase{"SignAppearanceBack", S, P::Appearance, false, P::Format},
                      NavigationCase{"SignReasonNext", S, P::Reason, true, P::Progress},
                      NavigationCase{"SignReasonBack", S, P::Reason, false, P::Appearance},
                      NavigationCase{"SignProgressNext", S, P::Progress, true, P::Finish},
                      NavigationCase{"SignProgressBack", S, P::Progress, false, P::Reason},
                      NavigationCase{"SignFinishNext", S, P::Finish, true, std::nullopt},
                      NavigationCase{"SignFinishBack", S, P::Finish, false, std::nullopt},
                      NavigationCase{"VerifyModeNext", V, P::SignOrVerify, true, P::Folders},
                      NavigationCase{"VerifyFoldersNext", V, P::Folders, true, P::Requirements},
                      NavigationCase{"VerifyFoldersBack", V, P::Folders, false, P::SignOrVerify},
                      NavigationCase{"VerifyRequirementsNext", V, P::Requirements, true, P::Progress},
                      NavigationCase{"VerifyRequirementsBack", V, P::Requirements, false, P::Folders},
                      NavigationCase{"VerifyProgressNext", V, P::Progress, true, P::Finish},
                      NavigationCase{"VerifyProgressBack", V, P::Progress, false, P::Requirements},
                      NavigationCase{"VerifyFinishBack", V, P::Finish, false, std::nullopt}),
    [](const ::testing::TestParamInfo<NavigationCase>& testCase) { return std::string(testCase.param.name); });

// The mode is read when Folders is left, not when it was first chosen. After a Verify walk, going
// back and choosing Sign leads from Folders to Certificate rather than Requirements.
TEST_F(WizardFlowTest, TheModeChosenOnThePageDecidesTheBranchAfterTheFolders) {
    walkTo(PageId::Folders, Mode::Verify);
    ASSERT_TRUE(flow().back());
    page(PageId::SignOrVerify).chosenMode = Mode::Sign;
    ASSERT_TRUE(flow().next());
    ASSERT_TRUE(flow().next());
    EXPECT_EQ(flow().current(), PageId::Certificate);
}

// By default the welcome page leads the order, shows first and offers only Next.
TEST_F(WizardFlowTest, OpensOnTheWelcomePageByDefault) {
    EXPECT_EQ(flow().order().front(), PageId::Welcome);
    EXPECT_EQ(flow().current(), PageId::Welcome);
    EXPECT_EQ(flow().buttons(), NextButton);
}

// With the start page hidden, all ten pages stay in the order, but the mode page comes first and
// the welcome page second. The welcome page is not created until Back reaches it. Back on the mode
// page calls that page's back() once before moving.
TEST_F(WizardFlowTest, HiddenStartPageOpensOnTheModePageAndTheWelcomePageStaysBehindBack) {
    model.hideStartPage = true;
    const std::vector<PageId> order = flow().order();
    ASSERT_EQ(order.size(), 10u);
    EXPECT_EQ(order[0], PageId::SignOrVerify);
    EXPECT_EQ(order[1], PageId::Welcome);
    EXPECT_EQ(order[2], PageId::Folders);
    EXPECT_EQ(flow().current(), PageId::SignOrVerify);
    EXPECT_EQ(page(PageId::Welcome).created, 0);

    ASSERT_TRUE(flow().back());
    EXPECT_EQ(flow().current(), PageId::Welcome);
    EXPECT_EQ(page(PageId::SignOrVerify).backs, 1);
    ASSERT_TRUE(flow().next());
    EXPECT_EQ(flow().current(), PageId::SignOrVerify);
}

// Path traced: Welcome, Mode, Folders, then back to Mode and to Welcome, then forward to Mode and
// to Folders. That gives Mode three activations and Welcome and Folders two each. Every page is
// created once, and Certificate, never shown, is never created.
TEST_F(WizardFlowTest, APageIsCreatedOnceAndActivatedEachTimeItShows) {
    walkTo(PageId::Folders, Mode::Sign);
    ASSERT_TRUE(flow().back());
    ASSERT_TRUE(flow().back());
    ASSERT_TRUE(flow().next());
    ASSERT_TRUE(flow().next());
    EXPECT_EQ(page(PageId::SignOrVerify).created, 1);
    EXPECT_EQ(page(PageId::SignOrVerify).activated, 3);
    EXPECT_EQ(page(PageId::Welcome).created, 1);
    EXPECT_EQ(page(PageId::Welcome).activated, 2);
    EXPECT_EQ(page(PageId::Folders).created, 1);
    EXPECT_EQ(page(PageId::Folders).activated, 2);
    EXPECT_EQ(page(PageId::Certificate).created, 0);
}

// A refused Next asks the page and stays. A disabled Next or Back does not ask the page at all.
TEST_F(WizardFlowTest, RefusedOrDisabledNextKeepsThePage) {
    walkTo(PageId::Folders, Mode::Sign);
    page(PageId::Folders).acceptNext = false;
    EXPECT_FALSE(flow().next());
    EXPECT_EQ(flow().current(), PageId::Folders);
    EXPECT_EQ(page(PageId::Folders).nexts, 1);

    page(PageId::Folders).acceptNext = true;
    page(PageId::Folders).enabled = BackButton;
    EXPECT_FALSE(flow().next());
    EXPECT_EQ(page(PageId::Folders).nexts, 1);  // not even asked
    page(PageId::Folders).enabled = NoButtons;
    EXPECT_FALSE(flow().back());
    EXPECT_EQ(page(PageId::Folders).backs, 0);
    EXPECT_EQ(flow().current(), PageId::Folders);
}

// Pages with an empty caption get the default Next caption. The Reason page's start caption shows
// only while Reason is current, and Progress returns to the default.
TEST_F(WizardFlowTest, StartCaptionComesWithThePageAndGoesWithIt) {
    walkTo(PageId::Appearance, Mode::Sign);
    EXPECT_EQ(flow().nextCaption(), u"Далее >");
    ASSERT_TRUE(flow().next());
    EXPECT_EQ(flow().nextCaption(), u"Запуск");
    ASSERT_TRUE(flow().back());
    EXPECT_EQ(flow().nextCaption(), u"Далее >");
    ASSERT_TRUE(flow().next());
    ASSERT_TRUE(flow().next());
    EXPECT_EQ(flow().current(), PageId::Progress);
    EXPECT_EQ(flow().nextCaption(), u"Далее >");
}

// Off the progress page, Cancel closes at once and asks nothing.
TEST_F(WizardFlowTest, CancelOnAnOrdinaryPageClosesWithoutAQuestion) {
    walkTo(PageId::Folders, Mode::Sign);
    EXPECT_TRUE(flow().cancelEnabled());
    EXPECT_EQ(flow().cancelCaption(), u"Отмена");
    EXPECT_TRUE(flow().cancel());
    EXPECT_TRUE(sink.asked.empty());
}

// Entering Progress with `ended` still true, then clearing it, puts the flow mid-batch: no
// buttons, yet Cancel stays enabled.
TEST_F(WizardFlowTest, CancelDuringTheBatchAsksAndStopsOnlyOnYes) {
    walkTo(PageId::Reason, Mode::Sign);
    ASSERT_TRUE(flow().next());
    progress().ended = false;
    EXPECT_EQ(flow().buttons(), NoButtons);
    EXPECT_TRUE(flow().cancelEnabled());

    // Answering no keeps the batch running: one warning is asked, and no stop is requested.
    sink.answer = false;
    EXPECT_FALSE(flow().cancel());
    ASSERT_EQ(sink.asked.size(), 1u);
    EXPECT_EQ(sink.asked[0], (Message{Message::Icon::Warning, u"Остановить обработку документов?"}));
    EXPECT_EQ(progress().stops, 0);

    sink.answer = true;
    // Yes requests the stop but Cancel still returns false, so the window stays until the batch
    // ends.
    EXPECT_FALSE(flow().cancel());
    EXPECT_EQ(progress().stops, 1);
    EXPECT_EQ(sink.asked.size(), 2u);

    // A stop already pending: nothing more happens.
    EXPECT_FALSE(flow().cancel());
    EXPECT_EQ(sink.asked.size(), 2u);
    EXPECT_EQ(progress().stops, 1);

    // Once the batch ended, Cancel closes as on any page.
    progress().ended = true;
    // After the batch ends, Cancel closes and asks nothing further.
    EXPECT_TRUE(flow().cancel());
    EXPECT_EQ(sink.asked.size(), 2u);
}

// The result page offers Finish only, and its disabled cancel button is captioned Close. Back is
// refused there, and Finish closes without a question.
TEST_F(WizardFlowTest, TheResultPageOffersFinishAndADisabledClose) {
    walkTo(PageId::Finish, Mode::Verify);
    EXPECT_EQ(flow().buttons(), FinishButton);
    EXPECT_FALSE(flow().cancelEnabled());
    EXPECT_EQ(flow().cancelCaption(), u"Закрыть");
    EXPECT_FALSE(flow().back());
    EXPECT_TRUE(flow().finish());
    EXPECT_TRUE(sink.asked.empty());
}

// Away from the result page, Finish returns false and does not call the page's next().
TEST_F(WizardFlowTest, FinishElsewhereDoesNothing) {
    walkTo(PageId::Folders, Mode::Sign);
    EXPECT_FALSE(flow().finish());
    EXPECT_EQ(page(PageId::Folders).nexts, 0);
}

}  // namespace
}  // namespace zv::wizard
