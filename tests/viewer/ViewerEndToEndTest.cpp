// The viewer with the real host, plug-in, core and dialogs library (bound
// through an installation folder), offscreen: a signed document validated
// when it opens, an update appended behind the viewer's back reported as a
// change after signing, and the signature's dialogs leading to its signed
// version in a read-only window. Saves screenshots.

#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "EndToEndSupport.h"
#include "contracts/IconState.h"
#include "support/InstalledLayout.h"
#include "support/PdfRevisionEdits.h"
#include "support/QtApplicationEnvironment.h"
#include "viewer/SignaturePanel.h"
#include "viewer/ViewerHost.h"
#include "viewer/ViewerWindow.h"

namespace e2e {
namespace {

using zv::viewer::SignaturePanel;
using zv::viewer::SignatureRow;
using zv::viewer::ViewerHost;
using zv::viewer::ViewerWindow;

// The fixture adds to EndToEnd's setup an installation folder linked to the built libraries, the
// plug-in folder and a scripted-user file, each named through an environment variable; tests
// rewrite the script before each step that opens a dialog.
class ViewerEndToEnd : public EndToEnd {
protected:
    void SetUp() override {
        // The base setup runs first because the install folder and the script file are placed
        // under its scratch_ folder.
        EndToEnd::SetUp();
        const fs::path install = scratch_.path() / "install";
        testsupport::linkInstalledLayout(install, ZV_LIBRARY_DIR, ZV_UI_LIBRARY);
        ::setenv("ZVPDF_INSTALL_DIR", install.c_str(), 1);
        ::setenv("ZVPDF_PLUGIN_DIR", ZV_PLUGIN_DIR, 1);
        // An empty script makes the file exist before its path goes into ZVPDF_UI_SCRIPT; until a
        // test writes lines into it, the scripted user has nothing to do.
        script("");
        ::setenv("ZVPDF_UI_SCRIPT", scriptFile().c_str(), 1);
        ::setenv("ZVPDF_UI_SHOTS", ZV_SCREENSHOT_DIR, 1);
        // QPixmap::save does not create folders, so the screenshot folder is made before the grabs
        // below save into it.
        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
    }
    // Only the two variables are cleared before the base teardown; ZVPDF_INSTALL_DIR and
    // ZVPDF_UI_SHOTS stay set.
    void TearDown() override {
        ::unsetenv("ZVPDF_UI_SCRIPT");
        ::unsetenv("ZVPDF_PLUGIN_DIR");
        EndToEnd::TearDown();
    }
    fs::path scriptFile() const { return scratch_.path() / "user.txt"; }
    // std::ofstream truncates, so each call replaces the whole script rather than adding to it.
    void script(const std::string& lines) { std::ofstream(scriptFile()) << lines; }

    // The script road's signing (ZVSign), through the viewer's own host.
    static void signThrough(zv::host::Host& host, const fs::path& file) {
        zv::host::AutomationDocument doc(host);
        // Open answers -1 when the document opened; any other value stops the test with the
        // document's last error.
        ASSERT_EQ(doc.Open(file), -1) << doc.lastError();
        // Eleven arguments in the order this ZVSign call passes them: the first is the test
        // certificate's bytes in hex as a wide string, then empty text, a zero, the reason, place
        // and contact texts, and so on.
        const std::vector<zv::host::ScriptArgument> args{wide(hexOf(TestPki::read("ee-2012-256.cer"))),
                                                         wide(""),
                                                         std::int32_t{0},
                                                         wide("Approved"),
                                                         wide("Moscow"),
                                                         wide("signer@example.org"),
                                                         wide(""),
                                                         false,
                                                         false,
                                                         std::optional<std::u16string>(),
                                                         std::uint32_t{1}};
        const Signed answer{doc.GetJSObject()->call("ZVSign", args)};
        ASSERT_TRUE(answer.ok()) << answer.error();
    }

    static SignaturePanel& panelOf(ViewerWindow& window) {
        return *window.findChild<SignaturePanel*>(QStringLiteral("signaturePanel"));
    }
    // qWaitFor lets events run while it polls for up to 20000 ms, until there is exactly one row,
    // it is validated and it has the wanted icon; a timeout gives false, and the caller's message
    // shows the panel's message or the row's verdict.
    static bool rowBecomes(SignaturePanel& panel, std::int32_t icon) {
        return QTest::qWaitFor(
            [&] { return panel.rows().size() == 1 && panel.rows()[0].validated && panel.rows()[0].iconState == icon; },
            20000);
    }
    // Scans the application's top-level widgets and returns the first ViewerWindow that is not
    // `main`, or nullptr if there is none.
    static ViewerWindow* otherWindow(const ViewerWindow& main) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<ViewerWindow*>(widget); window != nullptr && window != &main) return window;
        return nullptr;
    }
};

TEST_F(ViewerEndToEnd, ValidatesSeesTheChangeAndOpensTheSignedVersion) {
    ViewerHost host(ViewerHost::Options{1, false});
    ASSERT_TRUE(host.ready()) << host.problem();
    const fs::path file = blankDocument("contract.pdf");
    // The file is signed through the host before any window exists, so the window opens a document
    // that is already signed.
    signThrough(*host.host(), file);

    ViewerWindow window;
    window.setHost(&host);
    window.resize(1100, 700);
    window.show();
    ASSERT_TRUE(window.openFile(QString::fromStdString(file.string())));
    SignaturePanel& panel = panelOf(window);
    ASSERT_TRUE(rowBecomes(panel, zv::host::IconValid))
        << (panel.rows().empty() ? panel.message().toStdString() : panel.rows()[0].verdict.toStdString());
    const QAction* validate = window.findChild<QAction*>(QStringLiteral("validateAction"));
    EXPECT_TRUE(validate->isEnabled());
    EXPECT_TRUE(panel.message().isEmpty()) << panel.message().toStdString();
    EXPECT_TRUE(panel.isVisible());
    {
        const SignatureRow& row = panel.rows()[0];
        EXPECT_TRUE(row.isSigned);
        EXPECT_FALSE(row.signer.isEmpty());
        EXPECT_EQ(row.cadesForm, QStringLiteral("CAdES-BES"));
        // Day and month in two digits and the year in four, separated by dots, then hours, minutes
        // and seconds separated by colons.
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d$)"))
                        .match(row.signingTime)
                        .hasMatch())
            << row.signingTime.toStdString();
        EXPECT_EQ(row.status, QStringLiteral("The signature is valid."));
        EXPECT_TRUE(row.verdict.contains(QStringLiteral("not been changed since it was signed")))
            << row.verdict.toStdString();
    }
    // A short wait lets the window paint the validated row before it is grabbed.
    QTest::qWait(50);
    ASSERT_TRUE(window.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/viewer-signed-document.png")));

    // Another program appends an update that redraws the signed page.
    {
        testsupport::RevisionEditor edit(readFile(file));
        // The update draws over page 0: `0 0 1 rg` sets a blue fill and `re f` fills a 300 by 200
        // rectangle at 100,500; finish() returns the file's bytes with that update appended.
        edit.replacePageContent(0, "0 0 1 rg 100 500 300 200 re f");
        writeFile(file, edit.finish());
    }
    // Nothing here tells the window; it must notice the rewritten file itself, reload it and
    // validate again, reaching the modified-after-signing icon.
    ASSERT_TRUE(rowBecomes(panel, zv::host::IconInvalidModified)) << panel.rows()[0].verdict.toStdString();
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("The file changed on disk and was reloaded"));
    EXPECT_TRUE(panel.rows()[0].status.contains(QStringLiteral("changed after signing")))
        << panel.rows()[0].status.toStdString();
    EXPECT_TRUE(panel.rows()[0].verdict.contains(QStringLiteral("not permitted and the signature is invalid")));
    QTest::qWait(50);
    ASSERT_TRUE(window.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/viewer-changed-after-signing.png")));

    // The user looks at the signature: status, properties, the signed version.
    script(
        "validationStatus shot viewer-status.png\n"
        "validationStatus click properties\n"
        "signatureProperties shot viewer-properties.png\n"
        "signatureProperties click viewSigned\n");
    QTreeWidget& tree = panel.tree();
    // A double click on the first row opens the validation status dialog, which the scripted user
    // drives through the four lines above; the checks below run after emit returns, so by then the
    // dialogs have closed.
    emit tree.itemDoubleClicked(tree.topLevelItem(0), 0);
    EXPECT_EQ(panel.rows()[0].iconState, zv::host::IconInvalidModified);  // refreshed from the dialogs' validation

    ViewerWindow* version = otherWindow(window);
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->signedVersion());
    EXPECT_TRUE(version->windowTitle().contains(QStringLiteral("signed version")))
        << version->windowTitle().toStdString();
    EXPECT_NE(version->filePath(), window.filePath());
    const fs::path signedVersion = version->filePath().toStdString();
    // The signed version is a prefix of the current file: its bytes equal the first file_size
    // bytes of the file, the revision before the appended update.
    EXPECT_EQ(readFile(signedVersion), readFile(file).substr(0, fs::file_size(signedVersion)));
    // The revision the signature covers is what it signed.
    SignaturePanel& versionPanel = panelOf(*version);
    EXPECT_TRUE(rowBecomes(versionPanel, zv::host::IconValid))
        << (versionPanel.rows().empty() ? versionPanel.message().toStdString()
                                        : versionPanel.rows()[0].verdict.toStdString());
    version->close();
    // qWait runs events, so the deferred deletion of the closed window happens before otherWindow
    // scans again.
    QTest::qWait(10);  // deleted on close
    EXPECT_EQ(otherWindow(window), nullptr);
    EXPECT_TRUE(fs::exists(signedVersion));  // the user's file: it stays
}

}  // namespace
}  // namespace e2e
