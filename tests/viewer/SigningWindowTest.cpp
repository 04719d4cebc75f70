// Signing from the window through the host's test plug-in: a rectangle
// dragged on a page or an empty field clicked, the certificate chosen in the
// handler's dialog; the window shows the signed file at the same page. A
// large document shows the progress dialog, whose Cancel writes nothing,
// while the window's event loop keeps running. Saves screenshots.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>

#include "host/Host.h"
#include "host/document/PdfDocument.h"
#include "host/validation/SignatureValidator.h"
#include "plugin/TestPluginState.h"
#include "support/FileBytes.h"
#include "support/PdfBuilder.h"
#include "support/QtApplicationEnvironment.h"
#include "support/ScratchDir.h"
#include "support/TestPki.h"
#include "viewer/PageView.h"
#include "viewer/SigningController.h"
#include "viewer/ViewerHost.h"
#include "viewer/ViewerWindow.h"

namespace zv::viewer {
namespace {
namespace fs = std::filesystem;

// Finds the test plug-in only if the host has already loaded it: RTLD_NOLOAD returns null rather
// than loading a second copy. dlclose only drops the reference this dlopen added, and the function
// pointer is used after it, so this relies on the host's own load keeping the library mapped.
// SetUp must therefore call this after the host is ready.
TestPluginState* pluginState() {
    const fs::path so = fs::path(ZV_TEST_PLUGIN_DIR) / "zvtestplugin.so";
    void* handle = ::dlopen(so.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    auto fn = reinterpret_cast<TestPluginStateFn>(::dlsym(handle, "zvTestPluginState"));
    ::dlclose(handle);
    return fn ? fn() : nullptr;
}

// `pages` A4 pages saying their numbers; `filler` bytes of an unused stream
// make it large; `emptyField` puts an unsigned signature field on page 1.
std::string document(int pages, std::size_t filler = 0, bool emptyField = false) {
    // Objects are numbered in the order added: catalog 1, page tree 2, font 3, field 4, then page
    // i at 5 + 2i with its content stream at 6 + 2i. For two pages the kids are "5 0 R 7 0 R". The
    // field object is added even when emptyField is false, so page numbering never shifts; only
    // the catalog and the first page refer to it.
    testsupport::PdfBuilder pdf;
    std::string kids;
    const int firstPage = 5;
    for (int i = 0; i < pages; ++i) kids += std::to_string(firstPage + 2 * i) + " 0 R ";
    pdf.add(std::string("<< /Type /Catalog /Pages 2 0 R") + (emptyField ? " /AcroForm << /Fields [4 0 R] >>" : "") +
            " >>");
    pdf.add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The widget's rectangle is in PDF user space, measured from the page's bottom. The tests
    // below flip it to points from the top, for example 842 - 540 = 302 for its vertical centre.
    pdf.add("<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /F 4 /Rect [300 500 520 580] /P " +
            std::to_string(firstPage) + " 0 R >>");
    for (int i = 0; i < pages; ++i) {
        const std::string content = "BT /F1 36 Tf 72 760 Td (Page " + std::to_string(i + 1) + ") Tj ET";
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                std::to_string(firstPage + 1 + 2 * i) + " 0 R /Resources << /Font << /F1 3 0 R >> >>" +
                (emptyField && i == 0 ? " /Annots [4 0 R]" : "") + " >>");
        pdf.add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    // The filler stream is referenced by nothing. It only makes the file large enough for the
    // signing to read it in many rounds.
    if (filler > 0)
        pdf.add("<< /Length " + std::to_string(filler) + " >>\nstream\n" + std::string(filler, 'x') + "\nendstream");
    return pdf.finish();
}

// The window with its dialog (a window of its own) drawn where it shows.
void shoot(QWidget& window, const char* name, QWidget* dialog = nullptr) {
    // Processes pending events first, so the grab shows the latest layout and any dialog that has
    // just opened.
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
    QPixmap shot = window.grab();
    // A dialog is a top-level window of its own, so window.grab() leaves it out. It is painted
    // onto the shot at the offset between the two windows' global origins.
    if (dialog != nullptr) {
        QPainter painter(&shot);
        const QPoint at = dialog->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
        painter.drawPixmap(at, dialog->grab());
    }
    EXPECT_TRUE(shot.save(QStringLiteral(ZV_SCREENSHOT_DIR "/%1.png").arg(QString::fromLatin1(name))));
}

// Counts entries directly in the folder, not in subfolders. The tests use this to check that no
// extra or temporary file was written next to the document.
std::size_t filesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class SigningWindow : public ::testing::Test {
protected:
    // The environment is set before the host is constructed, so the plug-in folder and user
    // database are in place when it starts.
    void SetUp() override {
        ::setenv("OPENSSL_CONF", TestPki::opensslConf().c_str(), 1);
        ::setenv("ZVPDF_USER_HIVE", (scratch_.path() / "user.db").c_str(), 1);
        ::setenv("ZVPDF_PLUGIN_DIR", ZV_TEST_PLUGIN_DIR, 1);
        host_ = std::make_unique<ViewerHost>(ViewerHost::Options{1, false});
        ASSERT_TRUE(host_->ready()) << host_->problem();
        // The plug-in's state is shared with the loaded library. The test sets which certificate
        // its dialog picks and clears calls left from earlier tests.
        state_ = pluginState();
        ASSERT_NE(state_, nullptr);
        state_->dialogCertificate = "ee-2012-256.cer";
        state_->calls.clear();
        folder_ = scratch_.path() / "docs";
        fs::create_directories(folder_);
        window_ = std::make_unique<ViewerWindow>();
        window_->setHost(host_.get());
        window_->resize(800, 700);
        window_->show();
    }
    // The plug-in stays loaded across tests in this process, so its settings are reset here. The
    // window is destroyed before the host because setHost handed it a raw pointer to that host.
    void TearDown() override {
        if (state_ != nullptr) {
            state_->dialogCertificate.clear();
            state_->eventsWhileReading = false;
        }
        window_.reset();
        host_.reset();
        ::unsetenv("ZVPDF_PLUGIN_DIR");
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path file = folder_ / name;
        testsupport::writeFile(file, bytes);
        return file;
    }
    QAction* action(const char* name) { return window_->findChild<QAction*>(QString::fromLatin1(name)); }
    // A point of the page view's viewport over a point of a page (in
    // points from its shown top-left corner).
    QPoint over(int page, double x, double y) {
        PageView& view = window_->pageView();
        const QRect rect = view.layout().pageRect(page);
        const double scale = view.layout().scale();
        return rect.topLeft() + QPoint(static_cast<int>(x * scale), static_cast<int>(y * scale)) -
               view.toColumn(QPoint(0, 0));
    }
    // The move through the midpoint makes the view see a drag in progress. The screenshot is taken
    // before the release, while the rectangle is still being placed.
    void drag(QPoint from, QPoint to, const char* shot = nullptr) {
        QWidget* viewport = window_->pageView().viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        if (shot != nullptr) shoot(*window_, shot);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    }
    // Validates through the host's own validator and closes the document again, so the file is not
    // held open for later reads.
    std::vector<host::ValidationOutcome> validate(const fs::path& file) {
        host::Host& host = *host_->host();
        host::PdfDocument* document = host.openDocument(file);
        std::vector<host::ValidationOutcome> outcomes = host::SignatureValidator(host).validateAll(*document);
        host.closeDocument(document);
        return outcomes;
    }

    testsupport::ScratchDir scratch_;
    fs::path folder_;
    std::unique_ptr<ViewerHost> host_;
    std::unique_ptr<ViewerWindow> window_;
    TestPluginState* state_ = nullptr;
};

TEST_F(SigningWindow, ADraggedRectangleIsSignedAndShownAtTheSamePage) {
    const fs::path file = write("two.pdf", document(2));
    ASSERT_TRUE(window_->openFile(QString::fromStdString(file.string())));
    auto* menu = window_->menuBar()->findChild<QMenu*>(QStringLiteral("signatureMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(action("signAction")->isEnabled());
    window_->pageView().goToPage(1);
    QApplication::processEvents();

    action("signAction")->trigger();
    EXPECT_TRUE(window_->signing().placing());
    const int page = window_->pageView().currentPage();
    ASSERT_EQ(page, 1);
    // From (100,120) to (320,200) in points from the page's top: in user space the rectangle spans
    // 842 - 200 = 642 to 842 - 120 = 722, and its width is 220.
    drag(over(1, 100, 120), over(1, 320, 200), "viewer_sign_placing");

    ASSERT_TRUE(window_->signing().lastResult());
    EXPECT_EQ(window_->signing().lastResult()->status, SignStatus::Signed)
        << window_->signing().lastResult()->message.toStdString();
    EXPECT_FALSE(window_->signing().placing());
    EXPECT_EQ(window_->filePath(), QString::fromStdString(file.string()));
    EXPECT_EQ(window_->pageView().currentPage(), 1);
    const std::vector<host::ValidationOutcome> outcomes = validate(file);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].valid()) << outcomes[0].problem;
    // On the second page, where it was dragged (842 - 200 .. 842 - 120).
    auto signedDocument = host::PdfDocument::open(file);
    auto fields = signedDocument->signatureFields();
    ASSERT_EQ(fields.size(), 1u);
    // The new widget's /P must be the second page's object, the page the rectangle was dragged on.
    EXPECT_EQ(fields[0].widget.getKey("/P").getObjGen(), signedDocument->page(1).getObjGen());
    const QPDFObjectHandle::Rectangle r = fields[0].widget.getKey("/Rect").getArrayAsRectangle();
    EXPECT_NEAR(r.lly, 642, 2);
    EXPECT_NEAR(r.ury, 722, 2);
    EXPECT_NEAR(r.urx - r.llx, 220, 2);
    shoot(*window_, "viewer_signed");
}

TEST_F(SigningWindow, AClickSignsAnEmptyFieldAndRefusesASignedOne) {
    const fs::path file = write("field.pdf", document(1, 0, true));
    ASSERT_TRUE(window_->openFile(QString::fromStdString(file.string())));
    action("signAction")->trigger();
    shoot(*window_, "viewer_sign_empty_field");
    // The field's widget is 300..520 x 500..580 in user space.
    const QPoint centre = over(0, 410, 842 - 540);
    QTest::mouseClick(window_->pageView().viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(window_->signing().lastResult());
    ASSERT_EQ(window_->signing().lastResult()->status, SignStatus::Signed)
        << window_->signing().lastResult()->message.toStdString();
    const std::vector<host::ValidationOutcome> outcomes = validate(file);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].fieldName, "Approval");
    EXPECT_TRUE(outcomes[0].valid()) << outcomes[0].problem;
    // The signed bytes are kept, to prove below that the refused click writes nothing.
    const std::string signedBytes = testsupport::readFile(file);

    // Now signed: a click on it is refused with a message.
    action("signAction")->trigger();
    QString said;
    // The click below blocks inside the modal message box. A zero-delay timer fires once that
    // box's event loop runs, reads its text and accepts it. The ASSERT inside the lambda only
    // returns from the lambda.
    QTimer::singleShot(0, [&said] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), QStringLiteral("signPlacementBox"));
        said = box->text();
        box->accept();
    });
    QTest::mouseClick(window_->pageView().viewport(), Qt::LeftButton, Qt::NoModifier, over(0, 410, 842 - 540));
    EXPECT_EQ(said, placementProblemText(PlacementProblem::FieldSigned));
    // After the refusal, placing stays active until Escape ends it.
    EXPECT_TRUE(window_->signing().placing());
    QTest::keyClick(&window_->pageView(), Qt::Key_Escape);
    EXPECT_FALSE(window_->signing().placing());
    EXPECT_EQ(testsupport::readFile(file), signedBytes);
}

TEST_F(SigningWindow, SignAndSaveAsSignsACopyAndOpensIt) {
    const fs::path file = write("original.pdf", document(1));
    const std::string original = testsupport::readFile(file);
    ASSERT_TRUE(window_->openFile(QString::fromStdString(file.string())));
    const fs::path copy = folder_ / "signed copy.pdf";
    // Replaces the save dialog with a fixed path containing a space.
    window_->signing().setSaveAsChooser([&] { return QString::fromStdString(copy.string()); });
    action("signAsAction")->trigger();
    ASSERT_TRUE(window_->signing().placing());
    drag(over(0, 300, 600), over(0, 520, 680));
    ASSERT_TRUE(window_->signing().lastResult());
    EXPECT_EQ(window_->signing().lastResult()->status, SignStatus::Signed)
        << window_->signing().lastResult()->message.toStdString();
    EXPECT_EQ(testsupport::readFile(file), original);
    EXPECT_EQ(window_->filePath(), QString::fromStdString(copy.string()));
    const std::vector<host::ValidationOutcome> outcomes = validate(copy);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].valid());
    // The folder holds the untouched original and the signed copy, and nothing else.
    EXPECT_EQ(filesIn(folder_), 2u);
}

TEST_F(SigningWindow, CancelInTheProgressDialogWritesNothing) {
    // Tens of MiB, read in many rounds; the dialog shows at once rather
    // than after its half second, however fast the reading.
    const fs::path file = write("large.pdf", document(1, 32u << 20));
    window_->signing().setProgressDelay(0);
    const std::string original = testsupport::readFile(file);
    ASSERT_TRUE(window_->openFile(QString::fromStdString(file.string())));
    // Set only after the file is opened, so only the signing's reading is affected.
    state_->eventsWhileReading = true;

    // A timer of the window's event loop: it fires only while that loop
    // runs during the signing.
    int ticks = 0;
    bool cancelled = false;
    QTimer watcher;
    watcher.setInterval(5);
    // Each tick counts one round of the window's loop. The first time the progress dialog is
    // visible, the window is shot with the dialog and the dialog's first push button is clicked.
    // The cancelled flag keeps this to a single click.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ++ticks;
        auto* dialog = window_->findChild<QProgressDialog*>(QStringLiteral("signProgress"));
        if (dialog == nullptr || !dialog->isVisible() || cancelled) return;
        shoot(*window_, "viewer_sign_progress", dialog);
        cancelled = true;
        auto* button = dialog->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        button->click();
    });
    watcher.start();
    action("signAction")->trigger();
    drag(over(0, 100, 100), over(0, 300, 180));
    // The drag returns only after the signing has ended, because the result is read right after
    // it. So the watcher is stopped once nothing is left to watch.
    watcher.stop();

    ASSERT_TRUE(window_->signing().lastResult());
    EXPECT_EQ(window_->signing().lastResult()->status, SignStatus::Cancelled)
        << window_->signing().lastResult()->message.toStdString();
    EXPECT_TRUE(cancelled) << "the progress dialog never showed";
    EXPECT_GT(ticks, 0);
    EXPECT_GT(window_->signing().lastEventRounds(), 0);
    EXPECT_TRUE(testsupport::readFile(file) == original) << "the cancelled signing changed the document";
    // Only large.pdf may remain in the folder.
    EXPECT_EQ(filesIn(folder_), 1u) << "the temporary copy was left behind";
    // The progress dialog is destroyed after the signing, not merely hidden.
    EXPECT_EQ(window_->findChild<QProgressDialog*>(QStringLiteral("signProgress")), nullptr);
}

}  // namespace
}  // namespace zv::viewer
