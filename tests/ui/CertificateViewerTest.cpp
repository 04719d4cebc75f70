/*
 * Tests CertificateViewer, a modal dialog that shows a certificate view in three tabs: the general
 * text, a details list with a box for the selected value, and the issuance path as a tree with a
 * status line. It also tests showCertificateView, which runs the viewer over a parent. Viewers are
 * built from the sample views and inspected through their accessors. The checks cover content, the
 * colour of the path status, the layout under empty and oversized views, the modal run, and, while
 * screenshots are saved, whether tab and button texts fit.
 */
#include "ui/CertificateViewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "CertificateSamples.h"
#include "ui/Viewers.h"

namespace zv::ui {
namespace {

// Converts the samples' UTF-16 strings so they can be compared with widget texts.
QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }

TEST(CertificateViewer, ShowsEveryPartOfTheView) {
    const auto view = samples::gostView();
    // Language 1 gives the Russian window title checked below; 0 gives English.
    CertificateViewer viewer(view, 1);
    viewer.show();
    EXPECT_EQ(viewer.objectName(), "certificateViewer");
    EXPECT_EQ(viewer.windowTitle(), QString::fromUtf16(u"Сертификат"));
    EXPECT_TRUE(viewer.isModal());
    EXPECT_EQ(viewer.titleLabel()->text(), qt(view.title));
    // The three tabs open on the general one.
    ASSERT_EQ(viewer.tabs()->count(), 3);
    EXPECT_EQ(viewer.tabs()->objectName(), "tabs");
    EXPECT_EQ(viewer.tabs()->currentIndex(), 0);

    // General: every name and value, read-only.
    const QString general = viewer.generalView()->toPlainText();
    // The general tab is one document holding both names and values, so each is checked with
    // contains rather than equality.
    for (const auto& field : view.general) {
        EXPECT_TRUE(general.contains(qt(field.name))) << general.toStdString();
        EXPECT_TRUE(general.contains(qt(field.value))) << general.toStdString();
    }
    EXPECT_TRUE(viewer.generalView()->isReadOnly());

    // Details: one row per field; the box shows the selected value whole.
    ASSERT_EQ(viewer.detailsList()->topLevelItemCount(), static_cast<int>(view.details.size()));
    EXPECT_EQ(viewer.detailValue()->toPlainText(), qt(view.details[0].value));
    EXPECT_TRUE(viewer.detailValue()->isReadOnly());
    // Rows 3, 6 and 1 are the issuer, the subject and the serial number. Going out of order checks
    // that each selection replaces the box's text rather than only the first.
    for (const int row : {3, 6, 1}) {
        SCOPED_TRACE(row);
        viewer.detailsList()->setCurrentItem(viewer.detailsList()->topLevelItem(row));
        EXPECT_EQ(viewer.detailsList()->topLevelItem(row)->text(0), qt(view.details[row].name));
        EXPECT_EQ(viewer.detailValue()->toPlainText(), qt(view.details[row].value));
    }
    // In the list column the multi-line issuer is shown on one line; only the value box shows its
    // line breaks.
    EXPECT_FALSE(viewer.detailsList()->topLevelItem(3)->text(1).contains('\n'));

    // Path: root first, each element under the one that issued it.
    QTreeWidgetItem* item = viewer.pathTree()->topLevelItem(0);
    // The path is nested rather than listed, so only the root is a top-level item.
    EXPECT_EQ(viewer.pathTree()->topLevelItemCount(), 1);
    for (std::size_t i = 0; i < view.path.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(0), qt(view.path[i].name));
        EXPECT_EQ(item->text(1), qt(view.path[i].status));
        EXPECT_FALSE(item->icon(0).isNull());
        // Every element except the last must be expanded, so that the certificate itself is
        // visible at the bottom.
        EXPECT_TRUE(i + 1 == view.path.size() || item->isExpanded());
        // Follows the first child at each level. Once past the last element the item must be null,
        // so the tree has no extra levels.
        item = item->childCount() > 0 ? item->child(0) : nullptr;
    }
    EXPECT_EQ(item, nullptr);
    // Good and bad elements are marked differently.
    const auto mark = [&](QTreeWidgetItem* element) { return element->icon(0).pixmap(16, 16).toImage(); };
    QTreeWidgetItem* root = viewer.pathTree()->topLevelItem(0);
    // In the sample the root is good, its child revoked and the leaf good, so the first two icons
    // differ and the root's matches the leaf's.
    EXPECT_NE(mark(root), mark(root->child(0)));
    EXPECT_EQ(mark(root), mark(root->child(0)->child(0)));
    EXPECT_EQ(viewer.pathTree()->currentItem(), root->child(0)->child(0));  // the certificate itself
    EXPECT_EQ(viewer.pathStatus()->text(), qt(view.pathStatus));

    // The close button accepts the dialog rather than rejecting it.
    QTest::mouseClick(viewer.closeButton(), Qt::LeftButton);
    EXPECT_TRUE(viewer.isHidden());
    EXPECT_EQ(viewer.result(), QDialog::Accepted);
}

TEST(CertificateViewer, PathStatusIsStyledByItsOutcome) {
    auto view = samples::englishView();
    // `bad` is built while pathGood is still false as in englishView. The flag and the status are
    // changed only after that, for `good`.
    CertificateViewer bad(view, 0);
    view.pathGood = true;
    view.pathStatus = u"This certificate is OK.";
    CertificateViewer good(view, 0);
    const auto colour = [](const CertificateViewer& viewer) {
        return viewer.pathStatus()->palette().color(QPalette::WindowText);
    };
    EXPECT_NE(colour(good), colour(bad));
    // The good status text leans green and the bad one red.
    EXPECT_GT(colour(good).green(), colour(good).red());
    EXPECT_GT(colour(bad).red(), colour(bad).green());
}

TEST(CertificateViewer, EmptyAndVeryLongViewsKeepTheLayout) {
    CertificateViewer empty(dialogs::CertificateView{}, 0);
    empty.show();
    EXPECT_EQ(empty.detailsList()->topLevelItemCount(), 0);
    EXPECT_EQ(empty.pathTree()->topLevelItemCount(), 0);
    EXPECT_TRUE(empty.detailValue()->toPlainText().isEmpty());
    // The size an empty view gets is the reference that the oversized view must keep.
    const QSize normal = empty.size();

    dialogs::CertificateView view = samples::gostView();
    // 4000 copies of one letter with no spaces, so a line can't be broken at a word.
    const std::u16string unbroken(4000, u'Ф');
    view.title = unbroken;
    view.general.push_back({u"Ключ", unbroken});
    // Inserted first, so it becomes the initially selected detail row, the one the value-box check
    // below reads.
    view.details.insert(view.details.begin(), {unbroken, unbroken});
    view.path.push_back({unbroken, unbroken, false});
    view.pathStatus = unbroken;
    CertificateViewer viewer(view, 0);
    viewer.show();
    // The oversized texts must neither grow the window nor push its minimum width past the normal
    // width.
    EXPECT_EQ(viewer.size(), normal);
    EXPECT_LE(viewer.minimumSizeHint().width(), normal.width());
    EXPECT_EQ(viewer.detailValue()->toPlainText(), qt(unbroken));
    // The long value wraps in its box instead of scrolling sideways.
    viewer.tabs()->setCurrentIndex(0);
    // The general tab is made current so that the scroll bar's visibility reflects a laid-out
    // view.
    EXPECT_FALSE(viewer.generalView()->horizontalScrollBar()->isVisible());
}

TEST(CertificateViewer, OpensModallyOverItsParent) {
    QWidget owner;
    owner.show();
    bool closed = false;
    // The modal run starts inside the first lambda; the second runs within it, when the window
    // named certificateViewer is up.
    const bool acted = samples::actOnModal(
        "certificateViewer", [&] { showCertificateView(samples::englishView(), 0, &owner); },
        [&](QWidget& window) {
            // A reference dynamic_cast throws std::bad_cast if the named window is not a
            // CertificateViewer.
            auto& viewer = dynamic_cast<CertificateViewer&>(window);
            EXPECT_EQ(viewer.parentWidget(), &owner);
            EXPECT_EQ(viewer.windowTitle(), "Certificate");
            EXPECT_EQ(QApplication::activeModalWidget(), &viewer);
            QTest::mouseClick(viewer.closeButton(), Qt::LeftButton);
            closed = true;
        });
    EXPECT_TRUE(acted);
    EXPECT_TRUE(closed);
    // After the modal run returns, no visible window has the viewer's name.
    EXPECT_EQ(samples::shownWindow("certificateViewer"), nullptr);
}

TEST(CertificateViewer, Screenshots) {
    const QString folder = QStringLiteral(ZV_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const char* tabs[] = {"general", "details", "path"};
    // Each pair is a language code and the file suffix used for it.
    for (const auto& [language, suffix] : {std::pair{0, "en"}, std::pair{1, "ru"}}) {
        CertificateViewer viewer(language == 1 ? samples::gostView() : samples::englishView(), language);
        viewer.show();
        viewer.detailsList()->setCurrentItem(viewer.detailsList()->topLevelItem(6));  // the subject, many lines
        for (int tab = 0; tab < 3; ++tab) {
            viewer.tabs()->setCurrentIndex(tab);
            const QString name = QStringLiteral("%1/certificate-viewer-%2-%3.png").arg(folder, tabs[tab], suffix);
            EXPECT_TRUE(viewer.grab().save(name)) << name.toStdString();
        }
        for (int tab = 0; tab < 3; ++tab) {
            const QString title = viewer.tabs()->tabText(tab);
            // Each tab title's text advance must fit within its tab's rectangle in both languages.
            EXPECT_LE(viewer.tabs()->tabBar()->fontMetrics().horizontalAdvance(title),
                      viewer.tabs()->tabBar()->tabRect(tab).width());
        }
        // The close button's text must also fit within the button's width.
        EXPECT_LE(viewer.closeButton()->fontMetrics().horizontalAdvance(viewer.closeButton()->text()),
                  viewer.closeButton()->width());
    }
}

}  // namespace
}  // namespace zv::ui
