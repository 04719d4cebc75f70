/*
 * Tests the signature-format page logic: it reads CadesType into the time-stamp and proof boxes
 * and writes them back as 1, 5 or 93. It checks that a wanted stamp blocks Next until a server
 * address is entered, and how the stored permission value picks a radio button. It also checks
 * that a certifying signature saves the permission and an ordinary one saves the lock flag, and
 * what a later activation reads again. Both next() and back() save the page's state.
 */
#include "wizard/FormatLogic.h"

#include <gtest/gtest.h>

#include "PageLogicFixture.h"
#include "wizard/WizardModel.h"

namespace zv::wizard {
namespace {

using Permission = FormatLogic::Permission;
using test::kBackNext;
using test::kBackOnly;

using FormatLogicTest = test::PageLogicFixture<FormatLogic>;

// 0 and 7 read as no stamp and are saved back as 1. Only 5 and 93 set the stamp box, and only 93
// also sets the proof box.
TEST_F(FormatLogicTest, CreationReadsTheBoxesFromTheFormat) {
    const struct {
        int cadesType;
        bool timestamp;
        bool proof;
    } cases[] = {{0, false, false}, {1, false, false}, {5, true, false}, {93, true, true}, {7, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cadesType);
        // A fresh model per case, since the fixture's logic is bound to the fixture's own model.
        WizardModel fresh;
        fresh.settings.CadesType = c.cadesType;
        fresh.settings.CurrentTSP = u"http://tsp.example/";
        FormatLogic page(fresh, sink);
        page.create();
        page.activate();
        EXPECT_EQ(page.timestamp(), c.timestamp);
        EXPECT_EQ(page.proof(), c.proof);
        EXPECT_EQ(page.timestampDetailsEnabled(), c.timestamp);
        EXPECT_EQ(page.address(), u"http://tsp.example/");
        // Left untouched, the page writes back what it read.
        page.next();
        // Example: 93 reads as stamp and proof and saves 93, while 0 reads as neither and saves 1.
        EXPECT_EQ(fresh.settings.CadesType, c.timestamp ? (c.proof ? 93 : 5) : 1);
    }
}

// Unticking the stamp clears and disables the proof, keeps the address, and saves 1. Ticking it
// again saves 5 without the proof.
TEST_F(FormatLogicTest, DroppingTheTimeStampDropsTheProofAndSavesTheBasicFormat) {
    model.settings.CadesType = 93;
    model.settings.CurrentTSP = u"http://tsp.example/";
    enter();
    ASSERT_TRUE(logic.timestamp() && logic.proof() && logic.timestampDetailsEnabled());

    logic.setTimestamp(false);
    EXPECT_FALSE(logic.proof());
    EXPECT_FALSE(logic.timestampDetailsEnabled());
    EXPECT_EQ(logic.buttons(), kBackNext);
    // The proof box is disabled now: a click cannot reach it.
    logic.setProof(true);
    EXPECT_FALSE(logic.proof());

    EXPECT_TRUE(logic.next());
    EXPECT_EQ(model.settings.CadesType, 1);
    // The address is kept for the next time a stamp is wanted.
    EXPECT_EQ(model.settings.CurrentTSP, u"http://tsp.example/");

    // Checking the box again does not bring the proof back by itself.
    logic.setTimestamp(true);
    EXPECT_FALSE(logic.proof());
    logic.back();
    EXPECT_EQ(model.settings.CadesType, 5);
}

// The default model has no server address, so type 5 starts with only Back. Any non-empty address,
// or unticking the stamp, enables Next.
TEST_F(FormatLogicTest, NextWaitsForAnAddressWhileAStampIsWanted) {
    model.settings.CadesType = 5;
    enter();
    EXPECT_EQ(logic.buttons(), kBackOnly);
    logic.setAddress(u"h");
    EXPECT_EQ(logic.buttons(), kBackNext);
    logic.setAddress(u"");
    EXPECT_EQ(logic.buttons(), kBackOnly);
    logic.setTimestamp(false);
    EXPECT_EQ(logic.buttons(), kBackNext);
    logic.setTimestamp(true);
    EXPECT_EQ(logic.buttons(), kBackOnly);
    // What "Изменить" hands over after a pick.
    logic.setAddress(u"http://picked.example/tsp");
    EXPECT_EQ(logic.buttons(), kBackNext);
    logic.back();
    EXPECT_EQ(model.settings.CurrentTSP, u"http://picked.example/tsp");
}

// Only 1, 2 and 3 select their own button; every other stored value shows Comments.
TEST_F(FormatLogicTest, ActivationSelectsThePermissionByItsValue) {
    const struct {
        int stored;
        Permission shown;
    } cases[] = {{1, Permission::NoChanges},
                 {2, Permission::FormFilling},
                 {3, Permission::Comments},
                 {0, Permission::Comments},
                 {9, Permission::Comments}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        model.settings.Permissions = c.stored;
        // activate() alone, without create(), is enough to re-select the permission from the
        // model.
        logic.activate();
        EXPECT_EQ(logic.permission(), c.shown);
    }
}

// While certifying, the permission is saved and the hidden lock box is not, so LockAfterSign stays
// 1. When ordinary, the lock is saved and the permission is left at 2.
TEST_F(FormatLogicTest, EachKindWritesOnlyItsOwnExtra) {
    model.settings.IsCertified = 1;
    model.settings.Permissions = 3;
    model.settings.LockAfterSign = 1;
    enter();
    EXPECT_TRUE(logic.certifying());
    EXPECT_TRUE(logic.permissionsShown());
    EXPECT_TRUE(logic.lock());

    logic.setPermission(Permission::FormFilling);
    logic.setLock(false);  // hidden with a certifying signature
    EXPECT_TRUE(logic.next());
    EXPECT_EQ(model.settings.IsCertified, 1);
    EXPECT_EQ(model.settings.Permissions, 2);
    EXPECT_EQ(model.settings.LockAfterSign, 1);

    // The ordinary kind shows the lock box instead and saves only it.
    logic.setCertifying(false);
    EXPECT_FALSE(logic.permissionsShown());
    logic.setPermission(Permission::NoChanges);
    logic.back();
    EXPECT_EQ(model.settings.IsCertified, 0);
    EXPECT_EQ(model.settings.LockAfterSign, 0);
    EXPECT_EQ(model.settings.Permissions, 2);
}

// Activation reads IsCertified, Permissions and LockAfterSign again. It keeps the stamp box and
// the typed address, even though CadesType and CurrentTSP changed meanwhile.
TEST_F(FormatLogicTest, ActivationRereadsOnlyTheKindAndItsExtras) {
    model.settings.CadesType = 93;
    model.settings.CurrentTSP = u"http://a/";
    enter();
    logic.setTimestamp(false);
    logic.setAddress(u"http://typed/");

    // Saved elsewhere meanwhile (the requirements page writes these too).
    model.settings.CadesType = 5;
    model.settings.CurrentTSP = u"http://b/";
    model.settings.IsCertified = 1;
    model.settings.Permissions = 1;
    model.settings.LockAfterSign = 1;
    logic.activate();
    EXPECT_FALSE(logic.timestamp());
    EXPECT_EQ(logic.address(), u"http://typed/");
    EXPECT_TRUE(logic.certifying());
    EXPECT_EQ(logic.permission(), Permission::NoChanges);
    EXPECT_TRUE(logic.lock());
}

TEST_F(FormatLogicTest, HeaderTexts) {
    EXPECT_EQ(logic.id(), PageId::Format);
    EXPECT_EQ(logic.title(), u"Тип подписи");
    EXPECT_EQ(logic.subtitle(), u"Выберите тип подписи");
    // An empty caption is expected here for the Next button.
    EXPECT_TRUE(logic.nextCaption().empty());
}

}  // namespace
}  // namespace zv::wizard
