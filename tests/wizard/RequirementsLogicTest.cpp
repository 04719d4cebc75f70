/*
 * Tests the verification-requirements page logic over the fixture's shared model and sink. It
 * covers how CadesType maps to the timestamp and proof boxes and back, how the specific-signer box
 * and the certificate decide Next and the certificate rows, and how the certifying choice and
 * CadesType pass between this page and FormatLogic through the same model. Tests set model fields
 * before enter(), so the page reads them when it is entered.
 */
#include "wizard/RequirementsLogic.h"

#include <gtest/gtest.h>

#include "GeneratedCertificate.h"
#include "PageLogicFixture.h"
#include "wizard/FormatLogic.h"
#include "wizard/WizardModel.h"

namespace zv::wizard {
namespace {

using test::kBackNext;
using test::kBackOnly;

using RequirementsLogicTest = test::PageLogicFixture<RequirementsLogic>;

TEST_F(RequirementsLogicTest, TheProofRequirementStartsUncheckedWhateverTheFormat) {
    // Each case gives the stored CadesType, whether the timestamp box is then checked, and the
    // value Next writes back. Proof is unchecked on entry in all four, so 93 comes back as 5 and 0
    // comes back as 1.
    const struct {
        int cadesType;
        bool timestamp;
        int saved;
    } cases[] = {{0, false, 1}, {1, false, 1}, {5, true, 5}, {93, true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cadesType);
        WizardModel fresh;
        fresh.settings.CadesType = c.cadesType;
        fresh.settings.VerifyAll = 1;
        RequirementsLogic page(fresh, sink);
        page.create();
        page.activate();
        EXPECT_EQ(page.checkTimestamp(), c.timestamp);
        EXPECT_FALSE(page.checkProof());
        EXPECT_TRUE(page.next());
        EXPECT_EQ(fresh.settings.CadesType, c.saved);
    }
}

TEST_F(RequirementsLogicTest, TheTwoStampBoxesPullEachOther) {
    model.settings.CadesType = 1;
    enter();
    // Checking proof also checks the timestamp, and Back then saves 93.
    logic.setCheckProof(true);
    EXPECT_TRUE(logic.checkTimestamp());
    logic.back();
    EXPECT_EQ(model.settings.CadesType, 93);
    // Clearing the timestamp clears proof and saves 1. Checking the timestamp again leaves proof
    // off and saves 5.
    logic.setCheckTimestamp(false);
    EXPECT_FALSE(logic.checkProof());
    logic.back();
    EXPECT_EQ(model.settings.CadesType, 1);
    logic.setCheckTimestamp(true);
    EXPECT_FALSE(logic.checkProof());
    logic.back();
    EXPECT_EQ(model.settings.CadesType, 5);
}

TEST_F(RequirementsLogicTest, VerifyingEverySignatureNeedsNoCertificate) {
    model.settings.VerifyAll = 1;
    enter();
    // VerifyAll 1 leaves the specific-signer box unticked, so no certificate is needed and the
    // rows stay disabled.
    EXPECT_FALSE(logic.specificSigner());
    EXPECT_FALSE(logic.certificateRowsEnabled());
    EXPECT_FALSE(logic.showEnabled());
    EXPECT_EQ(logic.buttons(), kBackNext);
    EXPECT_EQ(logic.display().subject, u"Нет данных");
    EXPECT_EQ(logic.nextCaption(), u"Запуск");

    // A specific signer needs a certificate before Next.
    logic.setSpecificSigner(true);
    EXPECT_TRUE(logic.certificateRowsEnabled());
    EXPECT_FALSE(logic.showEnabled());
    EXPECT_EQ(logic.buttons(), kBackOnly);
    // Back saves the box even while Next is withheld: VerifyAll becomes 0.
    logic.back();
    EXPECT_EQ(model.settings.VerifyAll, 0);

    logic.setCertificate(test::generatedCertificate());
    EXPECT_EQ(logic.buttons(), kBackNext);
    EXPECT_TRUE(logic.showEnabled());
    EXPECT_EQ(logic.display().subject, u"Иванов Иван Иванович");
    EXPECT_EQ(logic.display().issuer, u"Тестовый удостоверяющий центр");
    // Setting the certificate writes it into the model's Cert at once.
    EXPECT_FALSE(model.settings.Cert.empty());

    // Unticking the box makes the certificate irrelevant, so Show is disabled, Next is accepted,
    // and VerifyAll is saved as 1.
    logic.setSpecificSigner(false);
    EXPECT_FALSE(logic.showEnabled());
    EXPECT_TRUE(logic.next());
    EXPECT_EQ(model.settings.VerifyAll, 1);
}

TEST_F(RequirementsLogicTest, ASpecificSignerWithoutCertificateKeepsNextDisabled) {
    model.settings.VerifyAll = 0;
    enter();
    EXPECT_TRUE(logic.specificSigner());
    EXPECT_EQ(logic.buttons(), kBackOnly);
    EXPECT_FALSE(logic.showEnabled());

    // The certificate page chose one meanwhile: the next visit shows it.
    model.settings.Cert = test::generatedCertificate();
    // Entering again reads Cert from the model, which fills the rows and offers Next.
    logic.activate();
    EXPECT_EQ(logic.buttons(), kBackNext);
    EXPECT_EQ(logic.display().subject, u"Иванов Иван Иванович");
}

// Both pages write the kind of signature; whichever the mode shows reads
// what the other one saved, while the stamp boxes stay as the user left them.
TEST_F(RequirementsLogicTest, TheKindChosenOnOnePageShowsOnTheOther) {
    model.settings.CadesType = 93;
    model.settings.CurrentTSP = u"http://tsp.example/";
    model.settings.VerifyAll = 1;
    FormatLogic format(model, sink);
    format.create();
    format.activate();
    EXPECT_FALSE(format.certifying());
    format.setCertifying(true);
    format.back();  // to the certificate page, then to the mode page: verify

    enter();
    // This page shows the certifying choice FormatLogic saved on Back, and its timestamp box
    // follows the stored 93.
    EXPECT_TRUE(logic.certifying());
    EXPECT_EQ(logic.checkTimestamp(), true);
    logic.setCertifying(false);
    logic.back();  // to the folders page, then the mode page: sign
    // Back here saves IsCertified 0 and, with proof unchecked, turns the stored 93 into 5.
    EXPECT_EQ(model.settings.IsCertified, 0);
    EXPECT_EQ(model.settings.CadesType, 5);

    format.activate();
    EXPECT_FALSE(format.certifying());
    // Although CadesType is now 5, FormatLogic's proof box stays checked, so its Next writes 93
    // again.
    EXPECT_TRUE(format.proof());
    format.setCertifying(true);
    format.next();
    EXPECT_EQ(model.settings.CadesType, 93);

    logic.activate();
    EXPECT_TRUE(logic.certifying());
    // This page starts with proof unchecked again, even with 93 stored.
    EXPECT_FALSE(logic.checkProof());
}

TEST_F(RequirementsLogicTest, HeaderTexts) {
    EXPECT_EQ(logic.id(), PageId::Requirements);
    EXPECT_EQ(logic.title(), u"Параметры подписи");
    EXPECT_EQ(logic.subtitle(),
              u"Укажите требуемый вид подписи: сертифицирующая или обычная. Также можно указать дополнительные "
              u"критерии для поиска подписи.");
}

}  // namespace
}  // namespace zv::wizard
