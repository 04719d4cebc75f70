#include "ui/TspDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "TspHives.h"
#include "support/QtApplicationEnvironment.h"
#include "ui/SelectTspAddress.h"

namespace zv::ui {
namespace {

class TspDialogTest : public TspHives {
protected:
    // Writes TSPCount first, then TSP_0, TSP_1 and so on. Each index becomes a single character
    // after '0', so only ten or fewer addresses get digit names.
    void storeList(const std::vector<std::u16string>& addresses) {
        putCount(static_cast<std::uint32_t>(addresses.size()));
        for (std::size_t i = 0; i < addresses.size(); ++i)
            putText(u"TSP_" + std::u16string(1, u'0' + static_cast<char16_t>(i)), addresses[i]);
    }

    // Shows the dialog as the active window, as a user would have it.
    static void showActive(TspDialog& dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // An ASSERT inside a void helper only returns from the helper, so a failed wait does not
        // stop the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // The open item editor, if any.
    static QLineEdit* editor(const TspDialog& dialog) {
        // Only a visible QLineEdit on the view's viewport counts as the open editor, so editors
        // left hidden from earlier edits are ignored.
        for (auto* edit : dialog.listView()->viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible()) return edit;
        return nullptr;
    }

    // Column 0 of a top-level row; the row must exist, or the call dereferences null.
    static QString itemText(const TspDialog& dialog, int row) { return dialog.listView()->topLevelItem(row)->text(0); }
    static void selectRow(TspDialog& dialog, int row) {
        dialog.listView()->setCurrentItem(dialog.listView()->topLevelItem(row));
    }

    // Runs SelectTSPAddress, acting on its dialog once it is shown.
    static int runSelect(QString& address, std::function<void(TspDialog&)> act) {
        bool acted = false;
        // The zero-delay timer fires on the next event-loop pass, which the test expects to be the
        // modal loop of the dialog that SelectTSPAddress opens. The lambda then acts on the first
        // visible TspDialog it finds.
        QTimer::singleShot(0, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = dynamic_cast<TspDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
                    acted = true;
                    act(*dialog);
                    return;
                }
            }
        });
        const int result = SelectTSPAddress(nullptr, address);
        // Fails the test when no visible TspDialog was found, for example when the timer fired
        // before the dialog was shown.
        EXPECT_TRUE(acted);
        return result;
    }
};

// Select is clicked without calling selectRow, so the item that Add creates must already be the
// selected one.
TEST_F(TspDialogTest, AddThenEscapeKeepsTheTemplate) {
    TspDialog dialog(TspServiceList(), UiLanguage::English);
    showActive(dialog);
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    ASSERT_EQ(dialog.listView()->topLevelItemCount(), 1);
    QLineEdit* edit = editor(dialog);
    ASSERT_NE(edit, nullptr);  // editing the new item at once, in the list
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), "http://");
    QTest::keyClicks(edit, "tsp.local/");
    QTest::keyClick(edit, Qt::Key_Escape);
    // Lets the view close the editor and settle the item's text before the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor(dialog), nullptr);
    EXPECT_EQ(itemText(dialog, 0), "http://");

    QTest::mouseClick(dialog.selectButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenAddress(), "http://");
}

TEST_F(TspDialogTest, AnEditEndedWithEnterGivesTheNewText) {
    storeList({u"http://a/"});
    TspDialog dialog(TspServiceList::load(), UiLanguage::English);
    showActive(dialog);
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    QLineEdit* edit = editor(dialog);
    ASSERT_NE(edit, nullptr);
    // The editor starts with its whole text selected, as a new label does.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "tsp.local/");
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits a finished edit queued
    EXPECT_EQ(itemText(dialog, 1), "http://tsp.local/");
    EXPECT_FALSE(dialog.isHidden());  // Enter ended the edit, not the dialog

    selectRow(dialog, 1);
    QTest::mouseClick(dialog.selectButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.chosenAddress(), "http://tsp.local/");
    // Select also stored the whole list: the old address followed by the new one.
    EXPECT_EQ(TspServiceList::load().items(), (std::vector<std::u16string>{u"http://a/", u"http://tsp.local/"}));
}

TEST_F(TspDialogTest, SelectIsEnabledExactlyWithASelection) {
    storeList({u"http://a/", u"http://b/"});
    TspDialog dialog(TspServiceList::load(), UiLanguage::English);
    dialog.show();
    EXPECT_FALSE(dialog.selectButton()->isEnabled());
    // A disabled button ignores the click, so the dialog stays open.
    QTest::mouseClick(dialog.selectButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isHidden());

    selectRow(dialog, 1);
    EXPECT_TRUE(dialog.selectButton()->isEnabled());
    QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
    ASSERT_EQ(dialog.listView()->topLevelItemCount(), 1);
    EXPECT_EQ(itemText(dialog, 0), "http://a/");
    // After a delete, the test only requires Select's enabled state to match whether any row is
    // still selected.
    EXPECT_EQ(dialog.selectButton()->isEnabled(), !dialog.listView()->selectedItems().isEmpty());

    dialog.listView()->clearSelection();
    EXPECT_FALSE(dialog.selectButton()->isEnabled());
    // Delete with nothing selected deletes nothing.
    QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.listView()->topLevelItemCount(), 1);
}

TEST_F(TspDialogTest, SelectWritesAndReturnsTheAddress) {
    storeList({u"http://a/", u"http://b/", u"http://c/"});
    QString address = "caller's";
    const int result = runSelect(address, [](TspDialog& dialog) {
        selectRow(dialog, 0);
        QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
        selectRow(dialog, 1);
        QTest::mouseClick(dialog.selectButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(address, "http://c/");
    EXPECT_EQ(TspServiceList::load().items(), (std::vector<std::u16string>{u"http://b/", u"http://c/"}));
    // The list is rewritten with two entries, so the old TSP_2 must be gone.
    EXPECT_FALSE(storedValue(u"TSP_2"));
}

TEST_F(TspDialogTest, CancelReturnsZeroAndWritesNothing) {
    storeList({u"http://a/", u"http://b/"});
    // Compares the hive file byte for byte, so any write, even one that restores the same values,
    // would fail the test.
    const auto before = fileBytes(userHive());
    // Covers both ways out without choosing: the Cancel button and closing the window.
    for (const bool viaButton : {true, false}) {
        SCOPED_TRACE(viaButton ? "Cancel" : "close");
        QString address = "caller's";
        const int result = runSelect(address, [viaButton](TspDialog& dialog) {
            QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
            if (QLineEdit* edit = editor(dialog); edit != nullptr) {
                QTest::keyClicks(edit, "tsp.local/");
                QTest::keyClick(edit, Qt::Key_Return);
            } else {
                ADD_FAILURE() << "Add opened no editor";
            }
            selectRow(dialog, 0);
            QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
            if (viaButton)
                QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            else
                dialog.close();
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(address, "caller's");
        EXPECT_EQ(fileBytes(userHive()), before);
    }
}

TEST_F(TspDialogTest, Screenshots) {
    storeList({u"http://tsp.example.com:80/tsp/", u"http://timestamp.example.org/tsp",
               u"https://очень-длинный-адрес-службы-штампов-времени.example.ru:8443/tsp/endpoint"});
    const QString folder = QStringLiteral(ZV_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& [language, name] :
         {std::pair{UiLanguage::English, "tsp-service-en.png"}, std::pair{UiLanguage::Russian, "tsp-service-ru.png"}}) {
        TspDialog dialog(TspServiceList::load(), language);
        EXPECT_EQ(dialog.windowTitle(), QString::fromStdU16String(tspText(TspText::Caption, language)));
        dialog.show();
        selectRow(dialog, 1);
        // Every button's text fits its button.
        for (QPushButton* button :
             {dialog.selectButton(), dialog.cancelButton(), dialog.addButton(), dialog.deleteButton()})
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width()) << name;
        EXPECT_TRUE(dialog.grab().save(folder + "/" + name)) << name;
    }
}

}  // namespace
}  // namespace zv::ui
