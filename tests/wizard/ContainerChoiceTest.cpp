// "Выбрать из контейнера": PKCS #12 files imported into the user's store,
// and key files found through the store's key links.
#include "wizard/ContainerChoice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "PagesTestPki.h"
#include "RecordingSink.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/StoreLocation.h"
#include "pki/keys/KeyFile.h"
#include "pki/keys/KeyLink.h"
#include "pki/keys/PrivateKey.h"
#include "support/FileBytes.h"
#include "wizard/CertificatePage.h"
#include "wizard/WizardModel.h"

namespace zv::wizard {
namespace {

namespace fs = std::filesystem;
using test::RecordingSink;
using test::TestIdentity;

// The three errors the chooser can show; the failure test below maps each bad input to exactly one
// of them.
const Message kCannotOpen{Message::Icon::Error, u"Не удалось открыть контейнер."};
const Message kNoKey{Message::Icon::Error, u"Не удалось получить ключ из контейнера."};
const Message kNoCertificate{Message::Icon::Error, u"Выбранный контейнер не содержит сертификатов."};

// Each open() builds a new ContainerChoice on the shared sink, so its messages collect in
// sink.shown until a test clears them.
class ContainerChoiceTest : public test::StoreScratch {
protected:
    std::optional<std::vector<std::uint8_t>> open(const fs::path& file, std::u16string_view pin) {
        return ContainerChoice(sink).open(file, pin);
    }
    // The store's copy of the certificate, with its key link.
    pki::Certificate stored(const std::vector<std::uint8_t>& der) {
        // The store is opened read-only, so this lookup checks what the import wrote and never
        // adds anything itself.
        return pki::CertStore::openSystem("My", pki::StoreAccess::ExistingReadOnly).findExisting(der);
    }

    RecordingSink sink;
};

// A PIN-protected PKCS #12 file yields its certificate's DER with no message. The key is written
// encrypted to the key folder, named by the thumbprint.
TEST_F(ContainerChoiceTest, Pkcs12GoesIntoTheStoreWithItsKeyProtectedByThePin) {
    const TestIdentity identity("Иванов Пётр");
    testsupport::writeFile(dir() / "signer.p12", identity.pkcs12("1234"));

    const auto der = open(dir() / "signer.p12", u"1234");
    ASSERT_TRUE(der);
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(*der, identity.der());

    const pki::Certificate certificate = stored(*der);
    ASSERT_TRUE(certificate);
    ASSERT_TRUE(certificate.keyLink());
    const fs::path keyPath = pki::KeyLink::toPath(*certificate.keyLink());
    // The expected name is the certificate's thumbprint followed by ".key.pem", inside the store's
    // key folder.
    EXPECT_EQ(keyPath, pki::StoreLocation::keyFolder() / (certificate.thumbprint() + ".key.pem"));
    EXPECT_TRUE(pki::KeyFile::load(keyPath).encrypted());
    // What the engine does with the certificate and the PIN.
    EXPECT_TRUE(pki::PrivateKey::openFor(certificate, {u"1234", false}));
}

// With an empty PIN the imported key file is left unencrypted and opens with default credentials.
TEST_F(ContainerChoiceTest, Pkcs12WithoutPinKeepsTheKeyPlain) {
    const TestIdentity identity("Plain Signer");
    testsupport::writeFile(dir() / "plain.pfx", identity.pkcs12(""));
    const auto der = open(dir() / "plain.pfx", u"");
    ASSERT_TRUE(der);
    const pki::Certificate certificate = stored(*der);
    ASSERT_TRUE(certificate && certificate.keyLink());
    EXPECT_FALSE(pki::KeyFile::load(pki::KeyLink::toPath(*certificate.keyLink())).encrypted());
    EXPECT_TRUE(pki::PrivateKey::openFor(certificate, {}));
}

// A key file is matched through the store's key links: "other" is stored without a link, so only
// the linked certificate can be returned.
TEST_F(ContainerChoiceTest, KeyFileLinkedFromTheStoreGivesItsCertificate) {
    const TestIdentity linked("Linked"), other("Other");
    testsupport::writeFile(dir() / "linked.key", linked.keyPem());
    testsupport::writeFile(dir() / "other.pem", other.keyPem());
    pki::CertStore store = pki::CertStore::openSystem("My", pki::StoreAccess::ReadWrite);
    store.add(other.der(), std::nullopt);
    store.add(linked.der(), pki::KeyLink::fromPath(dir() / "linked.key"));

    const auto der = open(dir() / "linked.key", u"");
    ASSERT_TRUE(der);
    EXPECT_EQ(*der, linked.der());
    EXPECT_TRUE(sink.shown.empty());
}

// Each bad input shows one specific message and returns nothing.
TEST_F(ContainerChoiceTest, FailuresShowTheirMessageAndChooseNothing) {
    const TestIdentity identity("Someone"), stranger("Stranger");
    testsupport::writeFile(dir() / "locked.p12", identity.pkcs12("right"));
    testsupport::writeFile(dir() / "foreign.p12", identity.pkcs12("", &stranger));
    testsupport::writeFile(dir() / "unlinked.key", identity.keyPem());
    testsupport::writeFile(dir() / "certificate.pem", identity.certificatePem());
    const std::vector<std::uint8_t> der = identity.der();
    // The raw DER bytes are written unchanged, giving a binary certificate file next to the PEM
    // one.
    testsupport::writeFile(dir() / "certificate.cer", std::string(der.begin(), der.end()));
    testsupport::writeFile(dir() / "notes.key", "just some words");
    // A directory carrying a .p12 name checks that a path which is not a file also gives
    // kCannotOpen.
    fs::create_directories(dir() / "folder.p12");
    struct Row {
        const char* file;
        std::u16string pin;
        Message shown;
    } rows[] = {
        {"locked.p12", u"wrong", kCannotOpen},
        {"locked.p12", u"", kCannotOpen},
        {"missing.p12", u"", kCannotOpen},
        {"folder.p12", u"", kCannotOpen},
        {"foreign.p12", u"", kNoCertificate},
        {"unlinked.key", u"", kNoCertificate},
        {"certificate.pem", u"", kNoKey},
        {"certificate.cer", u"", kNoKey},
        {"notes.key", u"", kNoKey},
    };
    for (const Row& row : rows) {
        // Clearing the sink for each row lets the check require exactly that row's single message.
        sink.shown.clear();
        EXPECT_FALSE(open(dir() / row.file, row.pin)) << row.file;
        EXPECT_EQ(sink.shown, std::vector<Message>{row.shown}) << row.file;
    }
    // No failing row may import anything: the store's "My" folder must not exist afterwards.
    EXPECT_FALSE(fs::exists(storeRoot() / "My")) << "nothing imported";
}

// The DER the chooser returns enables Next on the certificate page, shows the subject and is saved
// into settings.Cert.
TEST_F(ContainerChoiceTest, ACertificateEnablesNextOnTheCertificatePage) {
    const TestIdentity identity("Сидоров Алексей");
    WizardModel model;
    CertificatePageLogic logic(model, sink);
    logic.create();
    logic.setCertificate(identity.der());
    EXPECT_EQ(logic.buttons(), BackButton | NextButton);
    EXPECT_EQ(logic.display().subject, u"Сидоров Алексей");
    EXPECT_TRUE(logic.display().canShow);
    EXPECT_EQ(model.settings.Cert, identity.der());
}

}  // namespace
}  // namespace zv::wizard
