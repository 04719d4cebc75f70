/*
 * Drives the core's dialog operations inside DialogSandbox. script() queues lines that the next
 * dialog plays (shots, checks, selections, typing, clicks, reject), so each test sets its script
 * before the call that opens the dialog. The tests then check what the core call returned and what
 * it left in the registry, the certificate stores, the message catalogue or a token. Several tests
 * end by signing with the chosen certificate to show its key is still reachable, then free the
 * handles and close the store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DialogSandbox.h"
#include "common/InstallerIds.h"
#include "contracts/MessageCodes.h"
#include "core/CertificateList.h"
#include "core/DialogOperations.h"
#include "messages/LanguageIndex.h"
#include "messages/MessageCatalogue.h"
#include "pki/TestTokenFolder.h"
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
    // Reads the language tag the core stores, through GetLanguage, so a test can see what persists
    // beyond the catalogue's current index.
    static std::u16string storedLanguage() {
        Zarvena::CWStringProxy tag;
        core().GetLanguage(&tag);
        return tag.str();
    }
};

TEST_F(DialogOperations, AboutSwitchesTheLanguageOnlyThroughItsButton) {
    // Starting in Russian makes the switch to English observable.
    messages::setLanguageIndex(messages::LanguageRussian);
    script(
        "about shot about-ru.png\n"
        "about check english 1\n"
        "about click close\n");
    std::int32_t index = -1;
    // index starts at -1, so the check shows the dialog wrote it.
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
    // With no installation record in the sandbox, the version reads "-".
    EXPECT_EQ(zv::core::installedVersion(), u"-");
    auto hive = zv::registry::Hive::open(zv::registry::HiveId::LocalMachine, zv::registry::Access::Write);
    // The record is a Version string value under the installer key joined with the product code,
    // in the local machine hive.
    hive.setValue(std::u16string(zv::common::kInstallerKey) + std::u16string(zv::common::kProductCode), u"Version",
                  zv::registry::type::kString, zv::registry::textData(u"2.0.0"));
    EXPECT_EQ(zv::core::installedVersion(), u"2.0.0");
}

TEST_F(DialogOperations, StatusDialogAnswersWhichButtonClosedIt) {
    // Of the three ways to close the status dialog, only the properties button makes the call
    // return true.
    for (const auto& [lines, properties] :
         {std::pair{"validationStatus click properties\n", true}, std::pair{"validationStatus click close\n", false},
          std::pair{"validationStatus reject\n", false}}) {
        script(lines);
        EXPECT_EQ(core().ShowValidationStatus(0, 141, Zarvena::CWStringProxy(u"Signature is valid.")), properties)
            << lines;
    }
}

// The properties window over what the plug-in hands the core: the action
// that closed it, and the reports its buttons show instead of a viewer.
TEST_F(DialogOperations, PropertiesAnswerTheActionAndReportWhatCannotBeShown) {
    installTrust();
    // The signer's DER is followed by forty identical bytes, the second certificate that the
    // properties window cannot read.
    const std::vector<std::uint8_t> signer = pkiBytes("ee-2012-256.cer");
    std::vector<std::uint8_t> certificates = signer;
    const std::vector<std::uint8_t> corrupt(40, 0x30);
    certificates.insert(certificates.end(), corrupt.begin(), corrupt.end());
    const std::uint32_t lengths[] = {static_cast<std::uint32_t>(signer.size()),
                                     static_cast<std::uint32_t>(corrupt.size())};
    // Five bytes the core cannot read as a time-stamp token, handed in every case.
    const std::uint8_t badToken[] = {0x30, 0x03, 0x02, 0x01, 0x01};
    const Zarvena::CWStringProxy texts[] = {Zarvena::CWStringProxy(u"Petrova"), Zarvena::CWStringProxy(u"2026.12.13"),
                                            Zarvena::CWStringProxy(u"Moscow"), Zarvena::CWStringProxy(u"-"),
                                            Zarvena::CWStringProxy(u"Approved")};
    struct Case {
        const char* lines;
        std::uint32_t count;
        std::int32_t action;
    };
    for (const Case& c : {
             Case{"signatureProperties click viewSigned\n", 2, 3},
             Case{"signatureProperties click validate\n", 2, 1},
             // A corrupt time-stamp token: 131 when asked to show it.
             Case{"signatureProperties click showTimestamp\nerrorReport shot properties-bad-token.png\n"
                  "errorReport click ok\nsignatureProperties click close\n",
                  2, 0},
             // The second certificate cannot be read: 118, no viewer.
             Case{"signatureProperties click showCertificate\nerrorReport shot properties-bad-certificate.png\n"
                  "errorReport click ok\nsignatureProperties reject\n",
                  2, 0},
             // No certificate at all: 117.
             Case{"signatureProperties click showCertificate\nerrorReport click ok\nsignatureProperties reject\n", 0,
                  0},
         }) {
        script(c.lines);
        // Preset to 7 so the checks prove both outputs were written.
        std::int32_t action = 7;
        std::int32_t code = 7;
        EXPECT_EQ(
            core().ShowSignatureProperties(0, certificates.data(), static_cast<std::uint32_t>(certificates.size()),
                                           lengths, c.count, badToken, sizeof badToken, texts, 141,
                                           Zarvena::CWStringProxy(u"Signature is valid."), &action, &code),
            0u);
        EXPECT_EQ(action, c.action) << c.lines;
        EXPECT_EQ(code, 0);
    }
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
    // Fails before any dialog, so no script is queued and both handles stay null.
    EXPECT_NE(core().SelectCertificate(0, &store, &certificate, &tsp, &cades, &appearance, &logo, &code), 0u);
    EXPECT_EQ(code, zv::core::MsgStoreNotOpened);
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(certificate, nullptr);
}

// The certificate choice over the user's "My" store: what it returns, what
// it remembers, and what it gives up on cancel.
TEST_F(DialogOperations, CertificateChoiceReturnsTheChosenCertificateAndOptions) {
    {
        // The store object lives only in this block, so both certificates are in "My" before any
        // case opens the dialog; each key link is "file:" plus the absolute path of the key's PEM
        // file.
        auto my = zv::pki::CertStore::openSystem("My", zv::pki::StoreAccess::ReadWrite);
        for (const char* name : {"ee-2012-256", "ee-2001"})
            my.add(pkiBytes(std::string(name) + ".cer"),
                   "file:" + std::filesystem::absolute(TestPki::path(std::string(name) + ".key.pem")).string());
    }
    // Opens the current user's hive afresh on each call, both to write settings and to read back
    // what the dialog stored.
    auto hive = [] { return zv::registry::Hive::open(zv::registry::HiveId::CurrentUser, zv::registry::Access::Write); };
    auto dword = [&](std::u16string_view name) {
        const auto value = hive().value(u"Software\\Zarvena\\PDF\\", name);
        return zv::registry::dwordOf(value.data);
    };
    struct Case {
        const char* name;
        std::function<void()> settings;
        std::string lines;
        bool chosen;
        std::int32_t cades;
        std::int32_t appearance;
        std::u16string tsp;
        std::string logo;
    };
    // Nothing removes the registry values written by "remembered options", so the later
    // "cancelled" case runs with them still present.
    const Case cases[] = {
        {"timestamp only", [] {},
         "certificates select certificates 0\ncertificates check timestamp 1\ncertificates check law 0\n"
         "certificates click ok\n",
         true, 5, 2, u"", ""},
        {"remembered options",
         [&] {
             auto h = hive();
             for (const char16_t* name : {u"AddTimestamp", u"AddProofAttrs", u"IsLawSignature"})
                 h.setValue(u"Software\\Zarvena\\PDF\\", name, zv::registry::type::kDword, zv::registry::dwordData(1));
             h.setValue(u"Software\\Zarvena\\PDF\\", u"CurrentTSP", zv::registry::type::kString,
                        zv::registry::textData(u"http://tsp.example/tsp"));
             h.setValue(u"Software\\Zarvena\\PDF\\", u"LogoPath", zv::registry::type::kString,
                        zv::registry::textData(u"/tmp/логотип.jpg"));
         },
         "certificates select certificates 1\ncertificates shot certificates-core.png\ncertificates click ok\n", true,
         93, 4, u"http://tsp.example/tsp", "/tmp/логотип.jpg"},
        {"cancelled", [] {}, "certificates select certificates 0\ncertificates click cancel\n", false, 0, 0, u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are written before the script, so the dialog starts from them.
        c.settings();
        script(c.lines);
        StoreHandle store = nullptr;
        CertificateHandle certificate = nullptr;
        Zarvena::CWStringProxy tsp;
        Zarvena::CStringProxy logo;
        std::int32_t cades = 0;
        std::int32_t appearance = 0;
        std::int32_t code = 0;
        // Even a cancelled choice returns 0 with code 0; only the null handles show the cancel.
        EXPECT_EQ(core().SelectCertificate(0, &store, &certificate, &tsp, &cades, &appearance, &logo, &code), 0u);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(certificate != nullptr, c.chosen);
        EXPECT_EQ(store != nullptr, c.chosen);
        if (!c.chosen) continue;
        EXPECT_EQ(cades, c.cades);
        EXPECT_EQ(appearance, c.appearance);
        EXPECT_EQ(tsp.str(), c.tsp);
        EXPECT_EQ(logo.str(), c.logo);
        // AddTimestamp is stored as 1 in both chosen cases, whether it was checked in the dialog
        // or already remembered.
        EXPECT_EQ(dword(u"AddTimestamp"), 1u);
        // IsLawSignature is expected to be stored as 1 exactly when the returned appearance is 4.
        EXPECT_EQ(dword(u"IsLawSignature"), c.appearance == 4 ? 1u : 0u);
        // The chosen certificate still has its key: it signs.
        zv::core::SignContext* context = nullptr;
        core().CreateSignContext(&context);
        // A zero result shows that the chosen certificate's key link still works.
        EXPECT_EQ(core().BeginSign(certificate, u"", 0, 0, zv::core::SignOptions{}, context, &code), 0u);
        core().DestroySignContext(context);
        core().FreeCertificate(certificate);
        core().CloseCertificateStore(store, 0);
    }
}

// The certificates of the tokens present show beside the file ones: once
// when "My" already holds them, with their token's label otherwise, none
// without a key. The one chosen goes into "My" linked to its key on the
// token, and signs there after the PIN dialog.
TEST_F(DialogOperations, TokenCertificatesShowBesideTheFileOnesAndSignOnTheToken) {
    installTrust();
    const TestTokenFolder& tokens = TestTokenFolder::shared();
    tokens.refill();
    struct ModuleGiven {
        // The module path is set in the environment only for this test's lifetime; the destructor
        // unsets it even when an assertion returns early.
        ModuleGiven() { ::setenv("ZVPDF_PKCS11_MODULE", TestTokenFolder::modulePath().c_str(), 1); }
        ~ModuleGiven() { ::unsetenv("ZVPDF_PKCS11_MODULE"); }
    } moduleGiven;
    {
        auto my = zv::pki::CertStore::openSystem("My", zv::pki::StoreAccess::ReadWrite);
        my.add(pkiBytes("ee-2001.cer"), "file:" + std::filesystem::absolute(TestPki::path("ee-2001.key.pem")).string());
    }

    zv::core::CertificateList list;
    // The store list must build first; token certificates are then added to the same list.
    ASSERT_EQ(zv::core::buildCertificateList(list), 0u);
    zv::core::addTokenCertificates(list);
    std::vector<std::u16string> subjects;
    for (const auto& entry : list.entries) subjects.push_back(entry.subject);
    std::sort(subjects.begin(), subjects.end());
    // The subjects are sorted before comparison, so this checks which entries exist, not their
    // order; token entries carry their token's label in brackets and the store entry has none.
    EXPECT_EQ(subjects,
              (std::vector<std::u16string>{u"[ZV Spare Token] ООО \"Ромашка\"", u"[ZV Test Token] Иванов Иван Иванович",
                                           u"[ZV Test Token] Сидоров Сидор Сидорович", u"Петров Пётр Петрович"}));

    // Shown by subject: token-b's, the two of token-a, then Петров.
    script(
        "certificates select certificates 2\ncertificates shot certificates-token.png\ncertificates click ok\n"
        "pin shot pin-token.png\npin type pinEdit " +
        std::string(TestTokenFolder::pinA) + "\npin click ok\n");
    StoreHandle store = nullptr;
    CertificateHandle certificate = nullptr;
    Zarvena::CWStringProxy tsp;
    Zarvena::CStringProxy logo;
    std::int32_t cades = 0;
    std::int32_t appearance = 0;
    std::int32_t code = 0;
    ASSERT_EQ(core().SelectCertificate(0, &store, &certificate, &tsp, &cades, &appearance, &logo, &code), 0u);
    ASSERT_NE(certificate, nullptr);
    // Wraps the returned handle so its encoding and key link can be read.
    const zv::pki::Certificate chosen = zv::pki::Certificate::share(certificate);
    EXPECT_EQ(chosen.encoding(), pkiBytes("ee-2012-512.cer"));
    ASSERT_TRUE(chosen.keyLink());
    // rfind from position 0 is a prefix test: the link must start with "pkcs11:".
    EXPECT_EQ(chosen.keyLink()->rfind("pkcs11:", 0), 0u) << *chosen.keyLink();

    zv::core::SignContext* context = nullptr;
    core().CreateSignContext(&context);
    const std::uint8_t content[] = {'%', 'P', 'D', 'F'};
    Zarvena::CBlob signature;
    // The PIN lines of the script answer the PIN dialog that this BeginSign opens.
    EXPECT_EQ(core().BeginSign(certificate, u"", 0, 1, zv::core::SignOptions{}, context, &code), 0u) << code;
    EXPECT_EQ(core().UpdateSign(context, content, sizeof content, 1, &code), 0u);
    EXPECT_EQ(core().FinishSign(context, 1, &signature, &code), 0u);
    EXPECT_GT(signature.cbData(), 0u);
    // Exactly one login on token-a over the whole signing.
    EXPECT_EQ(tokens.logins("token-a"), 1);
    core().DestroySignContext(context);
    core().FreeCertificate(certificate);
    core().CloseCertificateStore(store, 0);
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
        // Looks the certificate up by its DER, giving a fresh store and certificate handle for
        // each case, both released at the end of it.
        ASSERT_TRUE(core().FindCertificate(Zarvena::CBlob(der.data(), der.size()), &store, &certificate));
        zv::core::SignContext* context = nullptr;
        core().CreateSignContext(&context);
        // The language is set before the script runs, so the screenshot shows the PIN dialog in
        // that language.
        messages::setLanguageIndex(c.language);
        script(c.script);
        std::int32_t code = 0;
        const std::uint32_t result = core().BeginSign(certificate, u"", 0, 1, zv::core::SignOptions{}, context, &code);
        // Signing counts only when both the result and the code are zero; the cancelled case must
        // fail at least one of them.
        EXPECT_EQ(result == 0 && code == 0, c.signs) << c.script << " " << result << "/" << code;
        core().DestroySignContext(context);
        core().FreeCertificate(certificate);
        core().CloseCertificateStore(store, 0);
    }
}

}  // namespace
