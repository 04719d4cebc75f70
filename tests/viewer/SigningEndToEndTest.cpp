// Signing from the viewer's window with the real plug-in, the real core and
// the real dialogs library (bound through an installation folder that holds
// it), offscreen, in the viewer's process and through the broker of a
// protected viewer: a rectangle dragged on the page, the certificate chosen
// in the core's dialog by the scripted user, the signed file shown again and
// checked with the host's validator, qpdf and openssl, its page rendered,
// the window's panel showing it valid, then changed after signing once
// another program appends an update.

#include <stdlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <fstream>

#include "EndToEndSupport.h"
#include "contracts/IconState.h"
#include "support/InstalledLayout.h"
#include "support/PdfRevisionEdits.h"
#include "support/QtApplicationEnvironment.h"
#include "viewer/PageView.h"
#include "viewer/SignaturePanel.h"
#include "viewer/SigningController.h"
#include "viewer/ViewerHost.h"
#include "viewer/ViewerWindow.h"

namespace e2e {
namespace {

struct RoadCase {
    const char* name;
    bool protectedMode;
};

const RoadCase kRoads[] = {{"in_process", false}, {"through_broker", true}};

class ViewerSigningEndToEnd : public EndToEnd, public ::testing::WithParamInterface<RoadCase> {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        const fs::path install = scratch_.path() / "install";
        testsupport::linkInstalledLayout(install, ZV_LIBRARY_DIR, ZV_UI_LIBRARY);
        ::setenv("ZVPDF_INSTALL_DIR", install.c_str(), 1);
        ::setenv("ZVPDF_PLUGIN_DIR", ZV_PLUGIN_DIR, 1);
        // Named before the host starts: the broker takes its environment then.
        script("");
        ::setenv("ZVPDF_UI_SCRIPT", scriptFile().c_str(), 1);
        ::setenv("ZVPDF_UI_SHOTS", ZV_SCREENSHOT_DIR, 1);
        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        // Offscreen, the dialogs belong to no window whatever the id; the
        // handler asks for one all the same.
        viewerHost_ =
            std::make_unique<zv::viewer::ViewerHost>(zv::viewer::ViewerHost::Options{1, GetParam().protectedMode});
        ASSERT_TRUE(viewerHost_->ready()) << viewerHost_->problem();
        window_ = std::make_unique<zv::viewer::ViewerWindow>();
        window_->setHost(viewerHost_.get());
        window_->resize(800, 700);
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        viewerHost_.reset();
        ::unsetenv("ZVPDF_UI_SCRIPT");
        ::unsetenv("ZVPDF_PLUGIN_DIR");
        EndToEnd::TearDown();
    }
    fs::path scriptFile() const { return scratch_.path() / "user.txt"; }
    void script(const std::string& lines) { std::ofstream(scriptFile()) << lines; }
    std::string shotName(const char* what) const { return std::string("viewer-") + what + "-" + GetParam().name; }

    // A point of the page view's viewport over a point of the first page.
    QPoint over(double x, double y) {
        zv::viewer::PageView& view = window_->pageView();
        const QRect rect = view.layout().pageRect(0);
        const double scale = view.layout().scale();
        return rect.topLeft() + QPoint(static_cast<int>(x * scale), static_cast<int>(y * scale)) -
               view.toColumn(QPoint(0, 0));
    }
    void shootWindow(const std::string& name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(window_->grab().save(QString::fromStdString(std::string(ZV_SCREENSHOT_DIR "/") + name + ".png")));
    }

    static bool rowBecomes(zv::viewer::SignaturePanel& panel, std::int32_t icon) {
        return QTest::qWaitFor(
            [&] { return panel.rows().size() == 1 && panel.rows()[0].validated && panel.rows()[0].iconState == icon; },
            20000);
    }

    std::unique_ptr<zv::viewer::ViewerHost> viewerHost_;
    std::unique_ptr<zv::viewer::ViewerWindow> window_;
};

TEST_P(ViewerSigningEndToEnd, ADraggedRectangleIsSignedWithTheChosenCertificate) {
    const fs::path file = blankDocument("doc.pdf");
    ASSERT_TRUE(window_->openFile(QString::fromStdString(file.string())));
    // With the statutory stamp, so that the signed page shows it.
    script(
        "certificates select certificates 0\n"
        "certificates check law 1\n"
        "certificates shot " +
        shotName("certificates") +
        ".png\n"
        "certificates click ok\n");

    window_->findChild<QAction*>(QStringLiteral("signAction"))->trigger();
    ASSERT_TRUE(window_->signing().placing());
    // 100..340 x 120..230 as shown: 612..722 in user space from below.
    QWidget* viewport = window_->pageView().viewport();
    const QPoint from = over(100, 120), to = over(340, 230);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    shootWindow(shotName("placing"));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);

    ASSERT_TRUE(window_->signing().lastResult());
    const zv::viewer::SignResult& result = *window_->signing().lastResult();
    ASSERT_EQ(result.status, zv::viewer::SignStatus::Signed) << result.message.toStdString();
    EXPECT_EQ(window_->filePath(), QString::fromStdString(file.string()));
    shootWindow(shotName("signed"));

    expectQpdfCheck(file);
    expectOpensslAccepts(file);
    zv::host::Host& host = *viewerHost_->host();
    zv::host::PdfDocument* document = host.openDocument(file);
    const std::vector<zv::host::ValidationOutcome> outcomes = zv::host::SignatureValidator(host).validateAll(*document);
    host.closeDocument(document);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].valid()) << outcomes[0].problem;

    // The statutory stamp chosen in the dialog is drawn, inside its rectangle only.
    const Raster page = Raster::render(file, scratch_.path());
    ASSERT_TRUE(page.valid());
    const double left = 100, right = 340, bottom = 842 - 230, top = 842 - 120;
    EXPECT_GT(page.ink(left, bottom, right, top), 500);
    EXPECT_EQ(page.inkOutside(left - 2, bottom - 2, right + 2, top + 2), 0);
    auto document2 = zv::host::PdfDocument::open(file);
    auto fields = document2->signatureFields();
    ASSERT_EQ(fields.size(), 1u);
    const QPDFObjectHandle::Rectangle r = fields[0].widget.getKey("/Rect").getArrayAsRectangle();
    EXPECT_NEAR(r.llx, left, 2);
    EXPECT_NEAR(r.urx, right, 2);
    EXPECT_NEAR(r.lly, bottom, 2);
    EXPECT_NEAR(r.ury, top, 2);
    const Command png = run("pdftoppm -r 72 -png -singlefile " + sh(file) + " " +
                            sh(fs::path(ZV_SCREENSHOT_DIR) / shotName("signed-page")));
    EXPECT_EQ(png.exitCode, 0) << png.output;

    // The window's panel validated the new signature: valid, unchanged.
    zv::viewer::SignaturePanel& panel =
        *window_->findChild<zv::viewer::SignaturePanel*>(QStringLiteral("signaturePanel"));
    ASSERT_TRUE(rowBecomes(panel, zv::host::IconValid))
        << (panel.rows().empty() ? panel.message().toStdString() : panel.rows()[0].verdict.toStdString());
    EXPECT_TRUE(panel.isVisible());
    shootWindow(shotName("panel-valid"));

    // Another program appends an update behind the viewer's back.
    {
        testsupport::RevisionEditor edit(readFile(file));
        edit.replacePageContent(0, "0 0 1 rg 100 500 300 200 re f");
        writeFile(file, edit.finish());
    }
    ASSERT_TRUE(rowBecomes(panel, zv::host::IconInvalidModified)) << panel.rows()[0].verdict.toStdString();
    EXPECT_TRUE(panel.rows()[0].status.contains(QStringLiteral("changed after signing")))
        << panel.rows()[0].status.toStdString();
    shootWindow(shotName("panel-changed"));
}

INSTANTIATE_TEST_SUITE_P(Roads, ViewerSigningEndToEnd, ::testing::ValuesIn(kRoads),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
