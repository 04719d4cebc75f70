/*
 * Checks the viewer window and the helpers behind it: the title, page and zoom texts and which
 * dropped files count as one PDF, then opening documents, where a damaged, missing or
 * password-locked file is refused with a message box and the document shown before stays. The View
 * menu's zoom and page steps are driven through the named actions, a dropped file is opened and
 * remembered, and a new window lists the remembered files that still exist. The fixture points the
 * user hive at a scratch folder, so recent files persist from one window to the next within a
 * test. Message boxes are answered by a timer queued before the call that shows them.
 */
#include "viewer/ViewerWindow.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <stdlib.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <string>

#include "ViewerShots.h"
#include "support/PdfBuilder.h"
#include "support/QtApplicationEnvironment.h"
#include "support/ScratchDir.h"
#include "viewer/OpenDocument.h"
#include "viewer/PageView.h"
#include "viewer/ViewerTexts.h"

namespace zv::viewer {
namespace {

using shots::pdfWithPages;
using shots::settle;

// The document encrypted with a password to open it.
void writeEncrypted(const std::string& bytes, const std::string& path) {
    // qpdf reads the plain bytes from memory and writes them with R6 encryption, user password
    // "secret" and owner password "owner", every permission flag set and metadata encrypted;
    // opening without a password then fails as Locked.
    QPDF pdf;
    pdf.processMemoryFile("plain.pdf", bytes.data(), bytes.size());
    QPDFWriter writer(pdf, path.c_str());
    writer.setR6EncryptionParameters("secret", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
    writer.write();
}

// Presses OK on the next message box that shows, keeping its text.
void answerNextBox(QString* text) {
    // Must be called before the call that shows the box: the zero timer fires inside the box's
    // modal loop; if no modal box is there, the assertion ends only the lambda, and the text stays
    // empty so the caller's checks fail.
    QTimer::singleShot(0, [text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), QStringLiteral("openFailedBox"));
        *text = box->text();
        box->accept();
    });
}

TEST(ViewerTextsTest, TitleStatusAndDrops) {
    // An empty path gives the bare program name; otherwise the file name comes first, e.g.
    // "/a/b/report.pdf" gives "report.pdf — Zarvena PDF".
    EXPECT_EQ(windowTitleFor({}), QStringLiteral("Zarvena PDF"));
    EXPECT_EQ(windowTitleFor(QStringLiteral("/a/b/report.pdf")), QStringLiteral("report.pdf \u2014 Zarvena PDF"));
    EXPECT_EQ(pageStatus(0, 0), QString());
    // The page index counts from zero: pageStatus(1, 5) is "Page 2 of 5", and a document with no
    // pages gives no text.
    EXPECT_EQ(pageStatus(1, 5), QStringLiteral("Page 2 of 5"));
    EXPECT_EQ(zoomStatus(1.0), QStringLiteral("100%"));
    // Zoom factors are rounded to whole percents: 1.256 gives 125.6, shown as "126%".
    EXPECT_EQ(zoomStatus(1.256), QStringLiteral("126%"));

    struct Drop {
        QList<QUrl> urls;
        QString path;
    };
    // Only a single local file whose extension is pdf in any case is taken; another extension, a
    // remote URL, two files or no URL at all give an empty path.
    const std::vector<Drop> drops = {
        {{QUrl::fromLocalFile(QStringLiteral("/a/x.pdf"))}, QStringLiteral("/a/x.pdf")},
        {{QUrl::fromLocalFile(QStringLiteral("/a/X.PDF"))}, QStringLiteral("/a/X.PDF")},
        {{QUrl::fromLocalFile(QStringLiteral("/a/x.txt"))}, {}},
        {{QUrl(QStringLiteral("https://example.org/x.pdf"))}, {}},
        {{QUrl::fromLocalFile(QStringLiteral("/a/x.pdf")), QUrl::fromLocalFile(QStringLiteral("/a/y.pdf"))}, {}},
        {{}, {}},
    };
    for (const Drop& drop : drops) {
        QMimeData data;
        data.setUrls(drop.urls);
        EXPECT_EQ(droppedPdf(data), drop.path) << drop.urls.size();
    }
}

class ViewerWindowTest : public ::testing::Test {
protected:
    // Each test writes its recent files to a user hive in its own scratch folder.
    void SetUp() override { ::setenv("ZVPDF_USER_HIVE", (scratch / "user.db").c_str(), 1); }
    QString file(const std::string& name, const std::string& bytes) {
        scratch.write(name, bytes);
        return QString::fromStdString((scratch / name).string());
    }

    testsupport::ScratchDir scratch{"zvviewer-window"};
};

TEST_F(ViewerWindowTest, OpensTellsWhyNotAndKeepsWhatWasShown) {
    const QString good = file("good.pdf", pdfWithPages(3));
    // The file begins with a PDF header but holds no document, so it fails as Damaged, not as
    // Missing.
    const QString damaged = file("damaged.pdf", "%PDF-1.7\nthis is not a document at all\n");
    const QString missing = QString::fromStdString((scratch / "missing.pdf").string());
    writeEncrypted(pdfWithPages(1), (scratch / "locked.pdf").string());
    const QString locked = QString::fromStdString((scratch / "locked.pdf").string());

    struct Case {
        QString path;
        OpenFailure failure;
    };
    // openDocument reports the kind of failure and hands over a document exactly when there was
    // none.
    for (const Case& c : std::vector<Case>{{good, OpenFailure::None},
                                           {damaged, OpenFailure::Damaged},
                                           {missing, OpenFailure::Missing},
                                           {locked, OpenFailure::Locked}}) {
        const OpenResult result = openDocument(c.path);
        EXPECT_EQ(result.failure, c.failure) << c.path.toStdString();
        EXPECT_EQ(result.document != nullptr, c.failure == OpenFailure::None);
    }

    ViewerWindow window;
    window.show();
    settle();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zarvena PDF"));
    EXPECT_EQ(window.pageText(), QString());

    ASSERT_TRUE(window.openFile(good));
    settle();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("good.pdf \u2014 Zarvena PDF"));
    EXPECT_EQ(window.pageText(), QStringLiteral("Page 1 of 3"));
    EXPECT_EQ(window.zoomText(), zoomStatus(window.pageView().layout().zoom()));

    const std::vector<std::pair<QString, OpenFailure>> failures = {
        {damaged, OpenFailure::Damaged}, {missing, OpenFailure::Missing}, {locked, OpenFailure::Locked}};
    // For each bad file the box named openFailedBox shows the path in native separators and
    // exactly openFailureText's text, and the window still shows good.pdf with its 3 pages.
    for (const auto& [bad, failure] : failures) {
        QString told;
        answerNextBox(&told);
        EXPECT_FALSE(window.openFile(bad));
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(bad))) << told.toStdString();
        EXPECT_EQ(told, openFailureText(failure, bad));
        // The document shown before stays.
        EXPECT_EQ(window.filePath(), good);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("good.pdf \u2014 Zarvena PDF"));
        EXPECT_EQ(window.pageView().layout().pageCount(), 3);
    }

    // Closing resets the title to the bare program name, clears the page text and leaves the view
    // without a document.
    window.closeFile();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zarvena PDF"));
    EXPECT_EQ(window.pageText(), QString());
    EXPECT_EQ(window.pageView().document(), nullptr);
}

TEST_F(ViewerWindowTest, ZoomsAndStepsPagesFromTheViewMenu) {
    ViewerWindow window;
    window.resize(700, 600);
    window.show();
    ASSERT_TRUE(window.openFile(file("pages.pdf", pdfWithPages(4))));
    settle();
    // An action that is missing or disabled fails here; the assertions end only the lambda, so the
    // test goes on to the next step.
    auto trigger = [&window](const char* name) {
        auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
        settle();
    };
    const PageLayout& layout = window.pageView().layout();

    trigger("fitPageAction");
    EXPECT_EQ(layout.mode(), ZoomMode::FitPage);
    const double fitPage = layout.zoom();
    trigger("fitWidthAction");
    // An A4 page is taller than it is wide, so in a 700 by 600 window fitting the width zooms
    // further than fitting the whole page.
    EXPECT_GT(layout.zoom(), fitPage);  // an A4 page in a wide window
    trigger("zoomInAction");
    // Zooming in leaves the fit modes for a fixed zoom, and the zoom text follows the new factor.
    EXPECT_EQ(layout.mode(), ZoomMode::Fixed);
    EXPECT_EQ(window.zoomText(), zoomStatus(layout.zoom()));
    const double zoomed = layout.zoom();
    trigger("zoomOutAction");
    EXPECT_LT(layout.zoom(), zoomed);
    EXPECT_EQ(window.zoomText(), zoomStatus(layout.zoom()));

    // Back to a whole page before stepping, then two steps from page 1 reach page 3 of 4, and one
    // back gives page 2.
    trigger("fitPageAction");
    trigger("nextPageAction");
    trigger("nextPageAction");
    EXPECT_EQ(window.pageText(), QStringLiteral("Page 3 of 4"));
    trigger("previousPageAction");
    EXPECT_EQ(window.pageText(), QStringLiteral("Page 2 of 4"));

    window.closeFile();
    // With no document the zoom actions are disabled.
    EXPECT_FALSE(window.findChild<QAction*>(QStringLiteral("zoomInAction"))->isEnabled());
}

TEST_F(ViewerWindowTest, OpensADroppedFileAndRemembersIt) {
    const QString first = file("first.pdf", pdfWithPages(1));
    const QString dropped = file("dropped.pdf", pdfWithPages(2));
    {
        ViewerWindow window;
        window.show();
        ASSERT_TRUE(window.openFile(first));

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dropped)});
        const QPoint at(window.width() / 2, window.height() / 2);
        // A drop is only offered after the enter event is accepted, so the enter is sent first and
        // its acceptance checked.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        EXPECT_TRUE(drop.isAccepted());
        settle();
        EXPECT_EQ(window.filePath(), dropped);
        EXPECT_EQ(window.pageText(), QStringLiteral("Page 1 of 2"));

        QMimeData text;
        text.setUrls({QUrl::fromLocalFile(file("notes.txt", "text"))});
        QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        // The event is marked refused before sending, so a false isAccepted afterwards shows the
        // window did not accept a text file, whatever the constructor set.
        refused.setAccepted(false);
        QApplication::sendEvent(&window, &refused);
        EXPECT_FALSE(refused.isAccepted());

        // Recent files are listed newest first: the dropped file ahead of the one opened before
        // it.
        EXPECT_EQ(window.recentFiles().paths(),
                  (std::vector<std::u16string>{dropped.toStdU16String(), first.toStdU16String()}));
    }
    // A new window (a new run) lists the same files in its menu, and one
    // that has gone since is left out.
    ASSERT_TRUE(QFile::remove(first));
    ViewerWindow window;
    auto* menu = window.findChild<QMenu*>(QStringLiteral("recentMenu"));
    ASSERT_NE(menu, nullptr);
    // first.pdf was removed, so the menu holds one entry, the dropped file; its text ends with the
    // path and triggering it opens that file.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_TRUE(menu->actions().front()->text().endsWith(dropped));
    menu->actions().front()->trigger();
    EXPECT_EQ(window.filePath(), dropped);
}

TEST_F(ViewerWindowTest, Screenshot) {
    ViewerWindow window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(window.openFile(file("Contract 2026-12.pdf", pdfWithPages(3))));
    window.findChild<QAction*>(QStringLiteral("fitPageAction"))->trigger();
    // grab().save does not create folders, so the screenshot folder is made first.
    QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
    settle();
    ASSERT_TRUE(window.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/viewer-window.png")));
}

}  // namespace
}  // namespace zv::viewer
