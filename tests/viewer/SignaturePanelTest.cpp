// The signature panel in the window, offscreen and without a host: the
// fields listed with why they are not validated, a row bringing its widget
// into view, the file watched on disk. Saves screenshots.

#include "viewer/SignaturePanel.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <stdlib.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <string>

#include "contracts/IconState.h"
#include "support/PdfBuilder.h"
#include "support/QtApplicationEnvironment.h"
#include "support/ScratchDir.h"
#include "viewer/DocumentWatch.h"
#include "viewer/PageView.h"
#include "viewer/ViewerWindow.h"

namespace zv::viewer {
namespace {

// `pages` A4 pages saying their number; an empty signature field on the
// last one near its bottom and a signed one at the top of the first.
std::string documentWithFields(int pages) {
    testsupport::PdfBuilder pdf;
    const int first = 6;  // the first page's object
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(first + 2 * i) + " 0 R ";
    const int last = first + 2 * (pages - 1);
    pdf.add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>");       // 1
    pdf.add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");  // 2
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");                        // 3
    pdf.add("<< /FT /Sig /T (Director) /Type /Annot /Subtype /Widget /Rect [60 700 260 760] /P " +
            std::to_string(first) +
            " 0 R /V << /Type /Sig /Filter /Zarvena.PDF /M (D:20261213101500+03'00') "
            "/ByteRange [0 1 2 1] /Contents <00> >> >>");  // 4
    pdf.add("<< /FT /Sig /T (Accountant) /Type /Annot /Subtype /Widget /Rect [350 40 550 100] /P " +
            std::to_string(last) + " 0 R >>");  // 5
    for (int i = 0; i < pages; ++i) {
        const std::string content = "BT /F1 36 Tf 72 600 Td (Page " + std::to_string(i + 1) + ") Tj ET";
        const std::string annots = i == 0 ? " /Annots [4 0 R]" : (i == pages - 1 ? " /Annots [5 0 R]" : "");
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(first + 1 + 2 * i) +
                " 0 R /Resources << /Font << /F1 3 0 R >> >>" + annots + " >>");
        pdf.add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    return pdf.finish();
}

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class SignaturePanelTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("ZVPDF_USER_HIVE", (scratch / "user.db").c_str(), 1); }
    QString file(const std::string& name, const std::string& bytes) {
        scratch.write(name, bytes);
        return QString::fromStdString((scratch / name).string());
    }
    static SignaturePanel& panelOf(ViewerWindow& window) {
        auto* panel = window.findChild<SignaturePanel*>(QStringLiteral("signaturePanel"));
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    // Waits for the validation that follows opening a document.
    static bool listed(SignaturePanel& panel, std::size_t rows) {
        return QTest::qWaitFor([&] { return panel.rows().size() == rows; }, 5000);
    }

    testsupport::ScratchDir scratch{"zvviewer-panel"};
};

TEST_F(SignaturePanelTest, ScrollToAreaBringsItIntoView) {
    ViewerWindow window;
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(window.openFile(file("long.pdf", documentWithFields(4))));
    settle();
    PageView& view = window.pageView();
    const QRect port = view.viewport()->rect();
    struct Case {
        int page;
        QRectF area;
    };
    const Case cases[] = {
        {3, QRectF(350, 742, 200, 60)},  // the bottom of the last page
        {0, QRectF(0, 0, 50, 20)},       // the very top
        {2, QRectF(500, 400, 90, 40)},   // right edge, middle of a page
    };
    view.setZoom(1.0);
    settle();
    for (const Case& c : cases) {
        view.scrollToArea(c.page, c.area);
        const QRect shown = view.areaOnViewport(c.page, c.area);
        EXPECT_TRUE(port.contains(shown)) << c.page << " at " << shown.x() << "," << shown.y();
        // Centred where the view has room.
        EXPECT_NEAR(shown.center().y(), port.center().y(), port.height() / 2.0 - shown.height() / 2.0 + 1);
    }
    // Larger than the view: its top-left corner shows.
    const QRectF big(10, 10, 580, 820);
    view.scrollToArea(1, big);
    EXPECT_EQ(view.areaOnViewport(1, big).topLeft(), QPoint(0, 0));
    // Out of range: nothing moves.
    const int before = view.verticalScrollBar()->value();
    view.scrollToArea(9, big);
    view.scrollToArea(-1, big);
    EXPECT_EQ(view.verticalScrollBar()->value(), before);
}

TEST_F(SignaturePanelTest, WithoutAHostFieldsListedAndWhyNotValidated) {
    ViewerWindow window;
    window.resize(900, 600);
    window.show();
    QMenu* menu = window.findChild<QMenu*>(QStringLiteral("signatureMenu"));
    ASSERT_NE(menu, nullptr);
    QAction* validate = window.findChild<QAction*>(QStringLiteral("validateAction"));
    ASSERT_NE(validate, nullptr);
    EXPECT_TRUE(menu->actions().contains(validate));
    EXPECT_FALSE(validate->isEnabled());

    ASSERT_TRUE(window.openFile(file("fields.pdf", documentWithFields(3))));
    SignaturePanel& panel = panelOf(window);
    ASSERT_TRUE(listed(panel, 2));
    EXPECT_TRUE(panel.message().contains(QStringLiteral("without the signature plug-in")))
        << panel.message().toStdString();
    EXPECT_FALSE(validate->isEnabled());
    EXPECT_TRUE(panel.isVisible());  // shown by itself: the document has signature fields
    const SignatureRow& director = panel.rows()[0];
    EXPECT_EQ(director.fieldName, QStringLiteral("Director"));
    EXPECT_TRUE(director.isSigned);
    EXPECT_EQ(director.iconState, host::IconUnknown);
    EXPECT_EQ(director.signingTime, QString());  // nothing validated: no outcome to read it from
    EXPECT_EQ(panel.rows()[1].status, QStringLiteral("Empty signature field"));
    QTreeWidget& tree = panel.tree();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_TRUE(tree.topLevelItem(1)->text(0).startsWith(QStringLiteral("Accountant\nEmpty signature field")));
    EXPECT_EQ(tree.topLevelItem(1)->text(4), QStringLiteral("3"));
    EXPECT_EQ(tree.topLevelItem(0)->toolTip(0), director.verdict);

    // Choosing the empty field brings the bottom of the last page into view.
    window.pageView().setZoom(1.5);
    settle();
    tree.setCurrentItem(tree.topLevelItem(1));
    const SignatureRow& accountant = panel.rows()[1];
    EXPECT_TRUE(window.pageView().viewport()->rect().contains(
        window.pageView().areaOnViewport(accountant.page, accountant.shownRect)));
    EXPECT_EQ(window.pageView().currentPage(), 2);
    // A double click without a host shows nothing and keeps the rows.
    emit tree.itemDoubleClicked(tree.topLevelItem(0), 0);
    EXPECT_EQ(panel.rows().size(), 2u);

    window.closeFile();
    EXPECT_TRUE(panel.rows().empty());
    EXPECT_EQ(panel.message(), QString());
}

TEST_F(SignaturePanelTest, FileChangedOnDiskIsReloadedAndAFileGoneSaidSo) {
    const QString path = file("changing.pdf", documentWithFields(2));
    EXPECT_EQ(stampOf(path), stampOf(path));
    EXPECT_FALSE(stampOf(path + QStringLiteral(".none")));

    ViewerWindow window;
    window.show();
    ASSERT_TRUE(window.openFile(path));
    SignaturePanel& panel = panelOf(window);
    ASSERT_TRUE(listed(panel, 2));
    EXPECT_EQ(window.pageView().layout().pageCount(), 2);

    // Another program writes the file: more pages, the same fields.
    QTest::qWait(20);  // a modification time of its own
    scratch.write("changing.pdf", documentWithFields(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pageView().layout().pageCount() == 5; }, 5000));
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("The file changed on disk and was reloaded"));
    EXPECT_EQ(panel.rows().size(), 2u);
    EXPECT_EQ(panel.rows()[1].page, 4);

    // Gone: said, and the pages stay.
    window.statusBar()->clearMessage();
    std::filesystem::remove(scratch / "changing.pdf");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.statusBar()->currentMessage().isEmpty(); }, 5000));
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(QStringLiteral("no longer on disk")));
    EXPECT_EQ(window.pageView().layout().pageCount(), 5);
    EXPECT_EQ(window.filePath(), path);
}

TEST_F(SignaturePanelTest, Screenshot) {
    ViewerWindow window;
    window.resize(1100, 650);
    window.show();
    ASSERT_TRUE(window.openFile(file("Contract 2026-12.pdf", documentWithFields(2))));
    SignaturePanel& panel = panelOf(window);
    ASSERT_TRUE(listed(panel, 2));
    // The rows a validation would give, made here: no host in this test.
    std::vector<SignatureRow> rows = panel.rows();
    rows[0].iconState = host::IconValid;
    rows[0].signer = QStringLiteral("Ivanov Ivan Ivanovich");
    rows[0].signingTime = QStringLiteral("13.12.2026 10:15:00");
    rows[0].timeStampTime = QStringLiteral("13.12.2026 10:15:03");
    rows[0].cadesForm = QStringLiteral("CAdES-T");
    rows[0].status = QStringLiteral("The signature is valid.");
    rows[0].verdict = rows[0].status + QStringLiteral("\nThe document has not been changed since it was signed.");
    SignatureRow changed = rows[0];
    changed.fieldName = QStringLiteral("Deputy");
    changed.signer = QStringLiteral("Petrova Anna Sergeevna");
    changed.iconState = host::IconInvalidModified;
    changed.cadesForm = QStringLiteral("CAdES-BES");
    changed.timeStampTime.clear();
    changed.status = QStringLiteral(
        "The signature is invalid: the document was changed after signing in a way it "
        "does not permit.");
    rows.insert(rows.begin() + 1, changed);
    panel.setRows(rows);
    panel.setMessage({});
    window.pageView().setFitWidth();
    QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
    settle();
    ASSERT_TRUE(window.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/viewer-signature-panel.png")));
}

}  // namespace
}  // namespace zv::viewer
