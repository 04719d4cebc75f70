// Pages 1-4 and their dialogs on screen (offscreen): what the user's clicks
// and typing do, and screenshots for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "PagesTestPki.h"
#include "RecordingSink.h"
#include "pki/TestTokenFolder.h"
#include "pki/certificates/CertStore.h"
#include "pki/keys/KeyLink.h"
#include "support/FileBytes.h"
#include "support/QtApplicationEnvironment.h"
#include "support/ScratchDir.h"
#include "support/TestPki.h"
#include "wizard/AdditionalSettingsDialog.h"
#include "wizard/CertificateActions.h"
#include "wizard/ContainerChoice.h"
#include "wizard/PageLogic.h"
#include "wizard/PageViews.h"
#include "wizard/StoreCertificateDialog.h"
#include "wizard/WizardModel.h"
#include "zvlib/TextCodec.h"

namespace zv::wizard {
namespace {

namespace fs = std::filesystem;
using test::RecordingSink;
using test::TestIdentity;

// Wraps UTF-16 model text as a QString so it can be compared with widget contents.
QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }

// Finds a child of type T by object name. A missing child, or one of another type, is recorded as
// a failure naming it, but null is still returned to the caller.
template <class T>
T* child(const QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Every visible text fits its control.
void expectTextsFit(const QWidget& window, const char* what) {
    // Only controls visible within this window are checked. A button fails when its preferred
    // width exceeds its actual width. Empty labels are skipped. A word-wrapped label is judged by
    // the height it needs at its current width, and any other label by its preferred width.
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window)) continue;
        EXPECT_LE(button->sizeHint().width(), button->width()) << what << ": " << button->text().toStdString();
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty()) continue;
        if (label->wordWrap())
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << what << ": " << label->text().toStdString();
        else
            EXPECT_LE(label->sizeHint().width(), label->width()) << what << ": " << label->text().toStdString();
    }
}

// The folder is fixed at build time by ZV_SCREENSHOT_DIR and is created first. A failed ASSERT
// here returns only from this helper, so the test itself goes on.
void screenshot(QWidget& widget, const char* name) {
    const QString folder = QStringLiteral(ZV_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name))) << name;
}

// Runs `act` on the first visible top-level window of type T once the
// modal loop that `open` starts is running.
template <class T>
void whenShown(const std::function<void(T&)>& act, const std::function<void()>& open) {
    // The zero-delay timer fires only when an event loop runs, which for a modal dialog is inside
    // `open`. `act` has to close the window, or the modal loop never returns. If nothing of type T
    // was visible when the timer fired, `acted` stays false and the test fails.
    bool acted = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = dynamic_cast<T*>(widget); window != nullptr && window->isVisible()) {
                acted = true;
                act(*window);
                return;
            }
        }
    });
    open();
    EXPECT_TRUE(acted);
}

// Through StoreScratch, each test's certificate store points at its own scratch folder.
// stateChanges counts every notification a page sends while the test runs.
class PagesWidgetTest : public test::StoreScratch {
protected:
    // A page alone, at its own size, as the frame would bring it up.
    std::unique_ptr<PageView> bringUp(std::unique_ptr<PageView> view) {
        // The counter is connected before anything else, so notifications from create, activate
        // and later input are all counted.
        view->setStateChanged([this] { ++stateChanges; });
        // Sizing to the minimum makes expectTextsFit check the tightest layout the page allows.
        view->resize(view->minimumSize());
        // The logic is created and activated before refresh() copies its state into the widgets.
        // Waiting for exposure makes visibility and sizes real before they are checked.
        view->logic().create();
        view->logic().activate();
        view->refresh();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    WizardModel model;
    RecordingSink sink;
    int stateChanges = 0;
};

// The box reflects the stored flag. One real click unchecks it, and next() then writes false,
// which shows the click reached the logic through the view.
TEST_F(PagesWidgetTest, WelcomePage) {
    model.hideStartPage = true;
    auto view = bringUp(makeWelcomeView(model, sink));
    auto* box = child<QCheckBox>(*view, "hideStartPage");
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), QStringLiteral(" Не показывать эту страницу"));
    EXPECT_TRUE(view->logic().isCover());
    EXPECT_EQ(view->logic().buttons(), NextButton);
    expectTextsFit(*view, "welcome");
    screenshot(*view, "wizard-welcome.png");

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(view->logic().next());
    EXPECT_FALSE(model.hideStartPage);
}

// A click on the verify button must notify the frame and make next() store Verify in the model.
TEST_F(PagesWidgetTest, ModePage) {
    auto view = bringUp(makeSignOrVerifyView(model, sink));
    auto* sign = child<QRadioButton>(*view, "signChoice");
    auto* verify = child<QRadioButton>(*view, "verifyChoice");
    EXPECT_TRUE(sign->isChecked());
    EXPECT_EQ(view->logic().buttons(), BackButton | NextButton);
    expectTextsFit(*view, "mode");
    screenshot(*view, "wizard-mode.png");

    QTest::mouseClick(verify, Qt::LeftButton);
    EXPECT_GT(stateChanges, 0);
    EXPECT_TRUE(view->logic().next());
    EXPECT_EQ(model.mode, Mode::Verify);
}

// Typing the output folder key by key enables Next and notifies the frame. back() then stores the
// typed text as the signing output.
TEST_F(PagesWidgetTest, FoldersPageWhenSigning) {
    model.mode = Mode::Sign;
    model.settings.DirInForSign = u"/home/user/Документы/На подпись";
    auto view = bringUp(makeFoldersView(model, sink));
    auto* output = child<QLineEdit>(*view, "outputFolder");
    EXPECT_TRUE(output->isVisible());
    EXPECT_EQ(child<QLabel>(*view, "inputLabel")->text(), QStringLiteral("Директория с документами на подпись:"));
    EXPECT_EQ(child<QLineEdit>(*view, "inputFolder")->text(), qt(model.settings.DirInForSign));
    EXPECT_EQ(view->logic().buttons(), BackButton) << "no output folder yet";

    QTest::keyClicks(output, QStringLiteral("/home/user/signed"));
    EXPECT_EQ(view->logic().buttons(), BackButton | NextButton);
    EXPECT_GT(stateChanges, 0);
    expectTextsFit(*view, "folders, signing");
    screenshot(*view, "wizard-folders-sign.png");

    view->logic().back();
    EXPECT_EQ(model.settings.DirTrueForSign, u"/home/user/signed");
}

// When verifying, the output label, field and browse button are all hidden, and the stored signing
// output plays no part. Typing only an input folder enables Next.
TEST_F(PagesWidgetTest, FoldersPageWhenVerifying) {
    model.mode = Mode::Verify;
    model.settings.DirTrueForSign = u"/signed";
    auto view = bringUp(makeFoldersView(model, sink));
    EXPECT_EQ(child<QLabel>(*view, "inputLabel")->text(),
              QStringLiteral("Директория с документами для проверки подписи:"));
    for (const char* name : {"outputLabel", "outputFolder", "browseOutput"})
        EXPECT_FALSE(child<QWidget>(*view, name)->isVisible()) << name;
    EXPECT_EQ(view->logic().buttons(), BackButton);
    QTest::keyClicks(child<QLineEdit>(*view, "inputFolder"), QStringLiteral("/home/user/incoming"));
    EXPECT_EQ(view->logic().buttons(), BackButton | NextButton);
    expectTextsFit(*view, "folders, verifying");
    screenshot(*view, "wizard-folders-verify.png");
}

// For each mode, the dialog shows the values it was built with. Its error label comes from the
// settings object, and the success folder is visible only when verifying.
TEST_F(PagesWidgetTest, AdditionalSettingsDialogByMode) {
    for (const Mode mode : {Mode::Sign, Mode::Verify}) {
        AdditionalSettings settings(
            mode, {u"/tmp/ZarvenaPDF/", u"/home/user/Ошибки", u"/home/user/Проверенные", true, false}, sink);
        AdditionalSettingsDialog dialog(settings, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Дополнительные настройки"));
        EXPECT_EQ(dialog.logFolder()->text(), QStringLiteral("/tmp/ZarvenaPDF/"));
        EXPECT_EQ(dialog.errorLabel()->text(), qt(settings.errorLabel()));
        EXPECT_EQ(dialog.successFolder()->isVisible(), mode == Mode::Verify);
        EXPECT_TRUE(dialog.ignoreErrorsBox()->isChecked());
        EXPECT_FALSE(dialog.overwriteBox()->isChecked());
        expectTextsFit(dialog, "additional settings");
        screenshot(dialog, mode == Mode::Sign ? "wizard-additional-sign.png" : "wizard-additional-verify.png");
    }
}

// The dialog is opened through the page's button and driven inside its modal loop. OK with an
// error folder under a file leaves it open with one creation message, and Cancel then closes it.
// After back(), the model holds the blocked folder and overwrite set to 1, so the values read by
// the failed OK outlive the Cancel.
TEST_F(PagesWidgetTest, AdditionalSettingsStayOpenOnAFolderThatCannotBeMadeAndCancelKeepsTheEdits) {
    scratch_.write("file", "x");
    const QString blocked = QString::fromStdString((dir() / "file" / "errors").string());
    model.mode = Mode::Sign;
    model.settings.DirFalseForSign = u"/old/errors";
    auto view = bringUp(makeFoldersView(model, sink));
    whenShown<AdditionalSettingsDialog>(
        [&](AdditionalSettingsDialog& dialog) {
            EXPECT_EQ(dialog.errorFolder()->text(), QStringLiteral("/old/errors"));
            dialog.errorFolder()->setText(blocked);
            QTest::mouseClick(dialog.overwriteBox(), Qt::LeftButton);
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            EXPECT_TRUE(dialog.isVisible()) << "stays open";
            const Message expected{Message::Icon::Error,
                                   u"Не удалось создать указанную директорию: " + blocked.toStdU16String()};
            EXPECT_EQ(sink.shown, std::vector<Message>{expected});
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        },
        [&] { QTest::mouseClick(child<QPushButton>(*view, "additional"), Qt::LeftButton); });
    view->logic().back();
    EXPECT_EQ(model.settings.DirFalseForSign, blocked.toStdU16String());
    EXPECT_EQ(model.settings.RewriteFileOnSign, 1);
}

// Without a certificate, only Back is offered, viewing is disabled and the PIN field masks what is
// typed. next() copies the typed PIN into the model.
TEST_F(PagesWidgetTest, CertificatePageWithoutCertificate) {
    auto view = bringUp(makeCertificateView(model, sink));
    EXPECT_EQ(view->logic().buttons(), BackButton);
    EXPECT_FALSE(child<QPushButton>(*view, "showCertificate")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(*view, "subject")->text(), QStringLiteral("Нет данных"));
    auto* pin = child<QLineEdit>(*view, "pin");
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    QTest::keyClicks(pin, QStringLiteral("4321"));
    EXPECT_EQ(pin->text(), QStringLiteral("4321"));
    expectTextsFit(*view, "certificate, none");
    screenshot(*view, "wizard-certificate-sign-empty.png");

    EXPECT_TRUE(view->logic().next());
    EXPECT_EQ(model.pin, u"4321");
    // `last` starts as the typed PIN, so it can become empty only through a textChanged sent while
    // the view is destroyed.
    QString last = pin->text();
    QObject::connect(pin, &QLineEdit::textChanged, [&](const QString& text) { last = text; });
    view.reset();
    EXPECT_TRUE(last.isEmpty()) << "the edit is emptied with the page";
}

// The model holds the certificate's DER bytes, so for both modes the page enables Next and
// viewing, and shows the subject's common name and a validity text.
TEST_F(PagesWidgetTest, CertificatePageWithCertificate) {
    const TestIdentity identity("Петров Иван Сергеевич");
    for (const Mode mode : {Mode::Sign, Mode::Verify}) {
        model.mode = mode;
        model.settings.Cert = identity.der();
        auto view = bringUp(makeCertificateView(model, sink));
        EXPECT_EQ(view->logic().buttons(), BackButton | NextButton);
        EXPECT_TRUE(child<QPushButton>(*view, "showCertificate")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(*view, "subject")->text(), QStringLiteral("Петров Иван Сергеевич"));
        EXPECT_TRUE(
            child<QPlainTextEdit>(*view, "validity")->toPlainText().startsWith(QStringLiteral("Действителен с: ")));
        expectTextsFit(*view, "certificate");
        screenshot(*view, mode == Mode::Sign ? "wizard-certificate-sign.png" : "wizard-certificate-verify.png");
    }
}

// Without a store, the choice fails and reports exactly one error.
TEST_F(PagesWidgetTest, StoreChoiceWithoutStoreTellsSo) {
    EXPECT_FALSE(chooseFromStore(nullptr, sink));
    EXPECT_EQ(sink.shown, (std::vector<Message>{{Message::Icon::Error, u"Не удалось открыть хранилище."}}));
}

// Three self-signed certificates are added to "My", which the fixture points at a scratch folder.
// The list then has three rows with one already selected. Picking a row and pressing OK stores
// that certificate in the model, refreshes the subject and enables Next. A rejected dialog changes
// nothing and shows no message.
TEST_F(PagesWidgetTest, StoreChoiceTakesThePickedCertificate) {
    const TestIdentity first("Андреева Мария Викторовна"), second("Петров Иван Сергеевич"),
        third("ООО «Северный ветер» — отдел документооборота");
    pki::CertStore store = pki::CertStore::openSystem("My", pki::StoreAccess::ReadWrite);
    for (const TestIdentity* identity : {&first, &second, &third}) store.add(identity->der(), std::nullopt);

    // The dialog itself, for the screenshot.
    {
        StoreCertificateList list(store.certificates());
        ASSERT_EQ(list.rows().size(), 3u);
        EXPECT_TRUE(list.hasSelection());
        StoreCertificateDialog dialog(list, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.listView()->topLevelItemCount(), 3);
        expectTextsFit(dialog, "store choice");
        screenshot(dialog, "wizard-store-choice.png");
    }

    // Through the certificate page's button.
    auto view = bringUp(makeCertificateView(model, sink));
    whenShown<StoreCertificateDialog>(
        [&](StoreCertificateDialog& dialog) {
            QTreeWidget* list = dialog.listView();
            // The row is found by its displayed name, not its position, so the listing order does
            // not matter.
            for (int row = 0; row < list->topLevelItemCount(); ++row)
                if (list->topLevelItem(row)->text(0) == QStringLiteral("Петров Иван Сергеевич"))
                    list->setCurrentItem(list->topLevelItem(row));
            EXPECT_TRUE(dialog.viewButton()->isEnabled());
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        },
        [&] { QTest::mouseClick(child<QPushButton>(*view, "chooseFromStore"), Qt::LeftButton); });
    EXPECT_EQ(model.settings.Cert, second.der());
    EXPECT_EQ(view->logic().buttons(), BackButton | NextButton);
    EXPECT_EQ(child<QLineEdit>(*view, "subject")->text(), QStringLiteral("Петров Иван Сергеевич"));
    EXPECT_GT(stateChanges, 0);

    // Cancelling changes nothing.
    whenShown<StoreCertificateDialog>(
        [](StoreCertificateDialog& dialog) { dialog.reject(); },
        [&] { QTest::mouseClick(child<QPushButton>(*view, "chooseFromStore"), Qt::LeftButton); });
    EXPECT_EQ(model.settings.Cert, second.der());
    EXPECT_TRUE(sink.shown.empty());
}

// "Выбрать из контейнера" with the test token present: the certificates of
// the tokens with their token, the chosen one linked into "My" with its key
// on the token; a file is still a button away.
class TokenChoiceTest : public PagesWidgetTest {
protected:
    // Before each test, the shared token folder is refilled and the module path is exported so the
    // token code loads the test token. TearDown removes the variable before the base fixture's own
    // teardown.
    void SetUp() override {
        PagesWidgetTest::SetUp();
        TestTokenFolder::shared().refill();
        ::setenv("ZVPDF_PKCS11_MODULE", TestTokenFolder::modulePath().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ZVPDF_PKCS11_MODULE");
        PagesWidgetTest::TearDown();
    }

    // Reads a certificate file of the test PKI as raw bytes, to compare with the certificate
    // stored in the model.
    static std::vector<std::uint8_t> pkiDer(const char* name) {
        const std::string bytes = testsupport::readFile(TestPki::path(name));
        return {bytes.begin(), bytes.end()};
    }
};

// A list built from token certificates reports that it is on tokens, and each row carries its
// token's label. The dialog, given its third argument, gets a file button. Choosing a row by name
// stores its DER and shows its subject. It also puts the certificate in "My" with a key link that
// uses the pkcs11: URI scheme.
TEST_F(TokenChoiceTest, TokenCertificateIsLinkedIntoTheStore) {
    {
        StoreCertificateList list(pki::tokenSigningCertificates());
        ASSERT_TRUE(list.onTokens());
        std::vector<std::u16string> tokens;
        for (const auto& row : list.rows()) tokens.push_back(row.token);
        // ee-nokey has no key on the token: not offered.
        EXPECT_EQ(tokens, (std::vector<std::u16string>{u"ZV Test Token", u"ZV Test Token", u"ZV Test Token",
                                                       u"ZV Spare Token"}));
        StoreCertificateDialog dialog(list, nullptr, true);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_NE(dialog.fileButton(), nullptr);
        expectTextsFit(dialog, "token choice");
        screenshot(dialog, "wizard-token-choice.png");
    }

    auto view = bringUp(makeCertificateView(model, sink));
    whenShown<StoreCertificateDialog>(
        [&](StoreCertificateDialog& dialog) {
            QTreeWidget* list = dialog.listView();
            for (int row = 0; row < list->topLevelItemCount(); ++row)
                if (list->topLevelItem(row)->text(0) == QStringLiteral("Иванов Иван Иванович"))
                    list->setCurrentItem(list->topLevelItem(row));
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        },
        [&] { QTest::mouseClick(child<QPushButton>(*view, "chooseFromContainer"), Qt::LeftButton); });
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(model.settings.Cert, pkiDer("ee-2012-256.cer"));
    EXPECT_EQ(child<QLineEdit>(*view, "subject")->text(), QStringLiteral("Иванов Иван Иванович"));
    const pki::Certificate stored =
        pki::CertStore::openSystem("My", pki::StoreAccess::ExistingReadOnly).findExisting(model.settings.Cert);
    ASSERT_TRUE(stored && stored.keyLink());
    EXPECT_EQ(stored.keyLink()->rfind("pkcs11:", 0), 0u) << *stored.keyLink();
    screenshot(*view, "wizard-certificate-token.png");

    // "Из файла..." goes on to the file dialog; cancelling it keeps the choice.
    bool fileDialogShown = false;
    // The file dialog opens inside the store dialog's modal loop, after whenShown's single timer
    // has already fired. A 10 ms poll therefore watches for it, rejects it and stops itself.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (files == nullptr || !files->isVisible()) return;
        poll.stop();
        fileDialogShown = true;
        files->reject();
    });
    poll.start();
    whenShown<StoreCertificateDialog>(
        [&](StoreCertificateDialog& dialog) { QTest::mouseClick(dialog.fileButton(), Qt::LeftButton); },
        [&] { QTest::mouseClick(child<QPushButton>(*view, "chooseFromContainer"), Qt::LeftButton); });
    // The poll is stopped here as well, in case no file dialog ever showed.
    poll.stop();
    EXPECT_TRUE(fileDialogShown);
    EXPECT_EQ(model.settings.Cert, pkiDer("ee-2012-256.cer"));
}

// The certificates are listed before the token is marked removed, so opening a listed one fails
// with one error message. The fault is cleared afterwards because the token folder is shared by
// the tests.
TEST_F(TokenChoiceTest, TokenPulledOutBeforeTheChoiceIsReported) {
    std::vector<pki::TokenSigningCertificate> onTokens = pki::tokenSigningCertificates();
    ASSERT_FALSE(onTokens.empty());
    TestTokenFolder::shared().setFault("token-a", "removed");
    EXPECT_FALSE(ContainerChoice(sink).openOnToken(onTokens.front()));
    EXPECT_EQ(sink.shown, (std::vector<Message>{{Message::Icon::Error, u"Не удалось открыть контейнер."}}));
    TestTokenFolder::shared().setFault("token-a", "removed", false);
}

}  // namespace
}  // namespace zv::wizard
