#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DialogSandbox.h"
#include "common/InstallerIds.h"
#include "contracts/MessageCodes.h"
#include "core/DialogOperations.h"
#include "messages/LanguageIndex.h"
#include "messages/MessageCatalogue.h"
#include "registry/Hive.h"
#include "registry/ValueData.h"
#include "support/TestPki.h"

namespace {

using testsupport::DialogSandbox;
using testsupport::pkiBytes;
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

// An interactive signing with a PIN-protected key and no PIN asks for it in
// the PIN dialog; cancelling it refuses the key.
TEST_F(DialogOperations, InteractiveSigningAsksForThePin) {
    installTrust();
    {
        auto my = zv::pki::CertStore::openSystem("My", zv::pki::StoreAccess::ReadWrite);
        my.add(pkiBytes("ee-pin.cer"), "file:" + std::filesystem::absolute(TestPki::path("ee-pin.key.pem")).string());
    }
    const std::vector<std::uint8_t> der = pkiBytes("ee-pin.cer");
    struct Case {
        std::int32_t language;
        std::string script;
        bool signs;
    };
    for (const Case& c :
         {Case{messages::LanguageRussian,
               "pin shot pin-ru.png\npin type pinEdit " + TestPki::value("ZV_PKI_PIN") + "\npin click ok\n", true},
          Case{messages::LanguageEnglish, "pin shot pin-en.png\npin click cancel\n", false}}) {
        StoreHandle store = nullptr;
        CertificateHandle certificate = nullptr;
        ASSERT_TRUE(core().FindCertificate(Zarvena::CBlob(der.data(), der.size()), &store, &certificate));
        zv::core::SignContext* context = nullptr;
        core().CreateSignContext(&context);
        messages::setLanguageIndex(c.language);
        script(c.script);
        std::int32_t code = 0;
        const std::uint32_t result = core().BeginSign(certificate, u"", 0, 1, zv::core::SignOptions{}, context, &code);
        EXPECT_EQ(result == 0 && code == 0, c.signs) << c.script << " " << result << "/" << code;
        core().DestroySignContext(context);
        core().FreeCertificate(certificate);
        core().CloseCertificateStore(store, 0);
    }
}

}  // namespace
