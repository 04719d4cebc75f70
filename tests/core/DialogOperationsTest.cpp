#include <gtest/gtest.h>

#include <string>

#include "DialogSandbox.h"
#include "common/InstallerIds.h"
#include "contracts/MessageCodes.h"
#include "core/DialogOperations.h"
#include "messages/LanguageIndex.h"
#include "messages/MessageCatalogue.h"
#include "registry/Hive.h"
#include "registry/ValueData.h"

namespace {

using testsupport::DialogSandbox;
using zv::core::CertificateHandle;
using zv::core::StoreHandle;
namespace messages = zv::messages;

class DialogOperations : public DialogSandbox {
protected:
    static std::u16string storedLanguage() {
        Zarvena::CWStringProxy tag;
        core().GetLanguage(&tag);
        return tag.str();
    }
};

TEST_F(DialogOperations, AboutSwitchesTheLanguageOnlyThroughItsButton) {
    messages::setLanguageIndex(messages::LanguageRussian);
    script(
        "about shot about-ru.png\n"
        "about check english 1\n"
        "about click close\n");
    std::int32_t index = -1;
    EXPECT_TRUE(core().ShowAboutDialog(0, &index));
    EXPECT_EQ(index, messages::LanguageEnglish);
    EXPECT_EQ(std::u16string(messages::messageText(233)), u"Close");  // every later text follows
    EXPECT_EQ(storedLanguage(), u"EN");

    // Switching and then closing with the window's close box keeps English.
    script(
        "about shot about-en.png\n"
        "about check russian 1\n"
        "about reject\n");
    EXPECT_TRUE(core().ShowAboutDialog(0, &index));
    EXPECT_EQ(index, messages::LanguageEnglish);
    EXPECT_EQ(storedLanguage(), u"EN");
}

TEST_F(DialogOperations, VersionComesFromTheInstallationRecord) {
    EXPECT_EQ(zv::core::installedVersion(), u"-");
    auto hive = zv::registry::Hive::open(zv::registry::HiveId::LocalMachine, zv::registry::Access::Write);
    hive.setValue(std::u16string(zv::common::kInstallerKey) + std::u16string(zv::common::kProductCode), u"Version",
                  zv::registry::type::kString, zv::registry::textData(u"2.0.0"));
    EXPECT_EQ(zv::core::installedVersion(), u"2.0.0");
}

TEST_F(DialogOperations, StatusDialogAnswersWhichButtonClosedIt) {
    script("validationStatus reject\n");
    EXPECT_FALSE(core().ShowValidationStatus(0, 141, Zarvena::CWStringProxy(u"Signature is valid.")));
}

TEST_F(DialogOperations, PropertiesClearTheirOutputsFirst) {
    std::int32_t action = 7;
    std::int32_t code = 7;
    script("signatureProperties reject\n");
    EXPECT_EQ(core().ShowSignatureProperties(0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 120,
                                             Zarvena::CWStringProxy(u"-"), &action, &code),
              0u);
    EXPECT_EQ(action, 0);
    EXPECT_EQ(code, 0);
}

TEST_F(DialogOperations, SelectCertificateGivesUpWhatItWasHandedAndReportsAMissingStore) {
    // No "My" store in the sandbox: 114 before any dialog.
    StoreHandle store = nullptr;
    CertificateHandle certificate = nullptr;
    Zarvena::CWStringProxy tsp;
    Zarvena::CStringProxy logo;
    std::int32_t cades = 0;
    std::int32_t appearance = 0;
    std::int32_t code = 0;
    EXPECT_NE(core().SelectCertificate(0, &store, &certificate, &tsp, &cades, &appearance, &logo, &code), 0u);
    EXPECT_EQ(code, zv::core::MsgStoreNotOpened);
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(certificate, nullptr);
}

}  // namespace
