/*
 * Drives the CertificateDialog widget as a user would, with mouse clicks on check boxes, header
 * sections, buttons and list rows after showUp has exposed the window. Most tests start from
 * sampleRequest, whose rows sort by subject into a different order from the request. So a shown
 * row differs from its request index, and choiceResult must map it back. Modal flows
 * (showCertificateChoice, the certificate viewer, the error report and the logo file dialog) go
 * through samples::actOnModal, called with the object name of the expected window. The chooser
 * setters replace the time-stamp and logo pickers with test lambdas.
 */
#include "ui/CertificateDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <stdexcept>

#include "CertificateSamples.h"
#include "ui/CertificateViewer.h"
#include "ui/DialogEntries.h"
#include "ui/DialogScript.h"

namespace zv::ui {
namespace {

using dialogs::CertificateChoiceRequest;
using dialogs::CertificateRow;

// The request indices are Петров 0, Smith 1, Аксенова 2 and ООО 3. Sorted by subject they show as
// Аксенова, ООО, Петров, Smith, so shown row 2 is request 0 and shown row 3 is request 1.
CertificateChoiceRequest sampleRequest() {
    CertificateChoiceRequest request;
    request.rows = {
        {u"Петров Иван Сергеевич", u"Тестовый УЦ ООО «Зарвена»", u"15.01.2025", u"15.04.2026"},
        {u"Smith John", u"Test CA", u"01.03.2024", u"01.03.2025"},
        {u"Аксенова Мария Павловна", u"УЦ ФНС России", u"20.06.2025", u"20.09.2026"},
        {u"ООО «Северный ветер»", u"Тестовый УЦ ООО «Зарвена»", u"02.02.2025", u"02.05.2026"},
    };
    request.addTimestamp = true;
    request.addProofAttrs = false;
    request.lawSignature = true;
    request.currentTsp = u"http://tsp.example.com:80/tsp/";
    request.logoPath = u"/home/user/Документы/логотип.jpg";
    return request;
}

// Reads the displayed text, so row is a position after sorting, not a request index.
QString cell(const CertificateDialog& dialog, int row, int column) {
    return dialog.listView()->topLevelItem(row)->text(column);
}

// Shown and laid out, so that clicks land where the controls are drawn.
void showUp(QWidget& dialog) {
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
}

// A click on a check box's mark: the rest of a widened box is not its button.
void clickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2 + 1, box->height() / 2));
}

void selectRow(CertificateDialog& dialog, int row) {
    // Making an item current selects it, which is what enables OK and View in these tests.
    dialog.listView()->setCurrentItem(dialog.listView()->topLevelItem(row));
}

// A real click on a column's header.
void clickHeader(CertificateDialog& dialog, int column) {
    QHeaderView* header = dialog.listView()->header();
    // Section positions are in viewport coordinates, so the click goes to the header's viewport
    // rather than to the header widget.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

TEST(CertificateDialog, StartsFromTheRequest) {
    struct Case {
        bool timestamp, proof, law;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.timestamp << c.proof << c.law);
        auto request = sampleRequest();
        request.addTimestamp = c.timestamp;
        request.addProofAttrs = c.proof;
        request.lawSignature = c.law;
        CertificateDialog dialog(request);
        EXPECT_EQ(dialog.objectName(), "certificates");
        EXPECT_EQ(dialog.windowTitle(), "Select a certificate");
        EXPECT_FALSE(dialog.okButton()->isEnabled());
        EXPECT_FALSE(dialog.viewButton()->isEnabled());
        EXPECT_EQ(dialog.timestampBox()->isChecked(), c.timestamp);
        // Proof shows checked only when the request asks for both a time stamp and proof.
        EXPECT_EQ(dialog.proofBox()->isChecked(), c.timestamp && c.proof);
        // The time-stamp group, including the proof box, is enabled together with the time-stamp
        // box; the logo group below follows the law box.
        for (QWidget* widget : std::initializer_list<QWidget*>{dialog.tspLabel(), dialog.tspEdit(),
                                                               dialog.editTspButton(), dialog.proofBox()})
            EXPECT_EQ(widget->isEnabled(), c.timestamp) << widget->objectName().toStdString();
        EXPECT_EQ(dialog.lawBox()->isChecked(), c.law);
        for (QWidget* widget :
             std::initializer_list<QWidget*>{dialog.logoLabel(), dialog.logoEdit(), dialog.changeLogoButton()})
            EXPECT_EQ(widget->isEnabled(), c.law) << widget->objectName().toStdString();
        EXPECT_EQ(dialog.tspEdit()->text(), "http://tsp.example.com:80/tsp/");
        // The address cannot be typed into; it changes only through the edit button's chooser.
        EXPECT_TRUE(dialog.tspEdit()->isReadOnly());
        EXPECT_EQ(dialog.logoEdit()->text(), QString::fromUtf16(u"/home/user/Документы/логотип.jpg"));
        // Sorted by subject, ascending, in Russian order: Cyrillic before Latin.
        ASSERT_EQ(dialog.listView()->topLevelItemCount(), 4);
        EXPECT_EQ(cell(dialog, 0, 0), QString::fromUtf16(u"Аксенова Мария Павловна"));
        EXPECT_EQ(cell(dialog, 1, 0), QString::fromUtf16(u"ООО «Северный ветер»"));
        EXPECT_EQ(cell(dialog, 2, 0), QString::fromUtf16(u"Петров Иван Сергеевич"));
        EXPECT_EQ(cell(dialog, 3, 0), "Smith John");
        // These are the valid-from and valid-to texts of the first shown row, Аксенова.
        EXPECT_EQ(cell(dialog, 0, 2), "20.06.2025");  // valid from, then valid to
        EXPECT_EQ(cell(dialog, 0, 3), "20.09.2026");
        EXPECT_EQ(dialog.listView()->header()->sortIndicatorSection(), 0);
        EXPECT_EQ(dialog.listView()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    }
}

TEST(CertificateDialog, BoxesFollowTheirRulesAndGiveTheForm) {
    struct Case {
        const char* what;
        bool timestamp, proof, law;
        std::int32_t cadesType, appearanceType;
    };
    // Every run starts with all three options on and first unchecks the time stamp, so proof is
    // already off when each case's own clicks begin. cadesType is 1, 5 or 93 according to time
    // stamp and proof; appearanceType is 4 with law and 2 without.
    const Case cases[] = {
        {"nothing", false, false, false, 1, 2},
        {"time stamp", true, false, false, 5, 2},
        {"time stamp and proof", true, true, true, 93, 4},
        {"statutory", false, false, true, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto request = sampleRequest();
        request.addTimestamp = true;
        request.addProofAttrs = true;
        request.lawSignature = true;
        CertificateDialog dialog(request);
        showUp(dialog);
        // Through a round that unchecks the time stamp: proof goes off with it.
        clickBox(dialog.timestampBox());
        EXPECT_FALSE(dialog.proofBox()->isChecked());
        EXPECT_FALSE(dialog.proofBox()->isEnabled());
        EXPECT_FALSE(dialog.editTspButton()->isEnabled());
        // Rechecking enables proof again but leaves it unchecked.
        if (c.timestamp) clickBox(dialog.timestampBox());
        EXPECT_EQ(dialog.proofBox()->isEnabled(), c.timestamp);
        EXPECT_FALSE(dialog.proofBox()->isChecked());
        if (c.proof) clickBox(dialog.proofBox());
        if (!c.law) clickBox(dialog.lawBox());
        EXPECT_EQ(dialog.logoEdit()->isEnabled(), c.law);
        EXPECT_EQ(dialog.changeLogoButton()->isEnabled(), c.law);
        EXPECT_EQ(dialog.logoLabel()->isEnabled(), c.law);

        // Shown row 2 is Петров, request index 0.
        selectRow(dialog, 2);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const auto& result = dialog.choiceResult();
        EXPECT_EQ(result.chosenIndex, 0);  // Петров, first in list order
        EXPECT_EQ(result.addTimestamp, c.timestamp);
        EXPECT_EQ(result.addProofAttrs, c.proof);
        EXPECT_EQ(result.lawSignature, c.law);
        EXPECT_EQ(result.cadesType, c.cadesType);
        EXPECT_EQ(result.appearanceType, c.appearanceType);
        EXPECT_EQ(result.tspAddress, u"http://tsp.example.com:80/tsp/");
        EXPECT_EQ(result.logoPath, u"/home/user/Документы/логотип.jpg");
    }
}

TEST(CertificateDialog, OkAndViewFollowTheSelection) {
    CertificateDialog dialog(sampleRequest());
    showUp(dialog);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    // The click lands on a disabled button, so nothing closes the dialog.
    EXPECT_FALSE(dialog.isHidden());  // disabled without a selection
    selectRow(dialog, 1);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.viewButton()->isEnabled());
    dialog.listView()->clearSelection();
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dialog.viewButton()->isEnabled());
}

TEST(CertificateDialog, HeaderClicksSortAndKeepTheSelection) {
    CertificateDialog dialog(sampleRequest());
    showUp(dialog);
    selectRow(dialog, 2);  // Петров
    QHeaderView* header = dialog.listView()->header();
    struct Step {
        int clicked;
        Qt::SortOrder order;
        const char16_t* first;
        int selectedAt;
    };
    // Subject descending puts Smith first and Петров at 1. Issuer ascending gives ООО and Петров
    // (both Тестовый УЦ), then Аксенова and Smith. Valid-from compares the dd.mm.yyyy text, so
    // 01.03.2024, 02.02.2025, 15.01.2025, 20.06.2025 put Петров at 2, and at 1 when descending.
    // Valid-to 01.03.2025, 02.05.2026, 15.04.2026, 20.09.2026 put him at 2.
    const Step steps[] = {
        {0, Qt::DescendingOrder, u"Smith John", 1},
        {0, Qt::AscendingOrder, u"Аксенова Мария Павловна", 2},
        // Тестовый УЦ twice (then by subject), УЦ ФНС, Test CA last.
        {1, Qt::AscendingOrder, u"ООО «Северный ветер»", 1},
        {2, Qt::AscendingOrder, u"Smith John", 2},
        {2, Qt::DescendingOrder, u"Аксенова Мария Павловна", 1},
        {3, Qt::AscendingOrder, u"Smith John", 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.clicked);
        clickHeader(dialog, step.clicked);
        EXPECT_EQ(header->sortIndicatorSection(), step.clicked);
        EXPECT_EQ(header->sortIndicatorOrder(), step.order);
        EXPECT_EQ(cell(dialog, 0, 0), QString::fromUtf16(step.first));
        const auto selected = dialog.listView()->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        // The selection follows Петров's item through every re-sort instead of staying at a
        // display position.
        EXPECT_EQ(dialog.listView()->indexOfTopLevelItem(selected.front()), step.selectedAt);
        EXPECT_EQ(selected.front()->text(0), QString::fromUtf16(u"Петров Иван Сергеевич"));
    }
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    // Whatever the last sort, the answer is Петров's request index.
    EXPECT_EQ(dialog.choiceResult().chosenIndex, 0);
}

// The scripted user of end-to-end runs reaches every control by its name.
TEST(CertificateDialog, AScriptDrivesIt) {
    CertificateDialog dialog(sampleRequest());
    showUp(dialog);
    // The dialog starts sorted ascending by subject, so "sort 0" makes it descending and "select
    // 0" picks Smith John.
    const auto lines = parseScript(
        "certificates sort certificates 0\n"
        "certificates select certificates 0\n"
        "certificates check proof 1\n"
        "certificates check law 0\n"
        "certificates type logoPath /tmp/печать.jpg\n"
        "certificates click ok\n");
    for (const ScriptLine& line : lines) {
        const auto error = playLine(dialog, line, QString());
        EXPECT_FALSE(error) << error->toStdString();
        // Lets events posted by the previous line be handled before the next line plays.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto& result = dialog.choiceResult();
    EXPECT_EQ(result.chosenIndex, 1);  // Smith John, first when descending
    // Proof turned on alongside the request's time stamp gives 93; law turned off gives 2.
    EXPECT_EQ(result.cadesType, 93);
    EXPECT_EQ(result.appearanceType, 2);
    EXPECT_EQ(result.logoPath, u"/tmp/печать.jpg");
}

TEST(CertificateDialog, EqualRowsGiveTheFirstEntry) {
    auto request = sampleRequest();
    const CertificateRow same{u"Копия Сертификата", u"УЦ", u"01.01.2025", u"01.01.2026"};
    // The copies sort before Яковлев, so shown rows 0 to 2 are all copies, and each resolves to
    // request index 1, the first of the equal entries.
    request.rows = {{u"Яковлев", u"УЦ", u"", u""}, same, same, same};
    for (const int row : {0, 1, 2}) {
        SCOPED_TRACE(row);
        CertificateDialog dialog(request);
        showUp(dialog);
        selectRow(dialog, row);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.choiceResult().chosenIndex, 1);
    }
}

TEST(CertificateDialog, EmptyListCancelsWithMinusOne) {
    auto request = sampleRequest();
    request.rows.clear();
    for (const bool viaButton : {true, false}) {
        SCOPED_TRACE(viaButton ? "Cancel" : "close");
        dialogs::CertificateChoiceResult result;
        // Preset so that the expected -1 can only come from the dialog's answer.
        result.chosenIndex = 7;
        const bool acted = samples::actOnModal(
            "certificates", [&] { result = showCertificateChoice(request); },
            [&](QWidget& window) {
                auto& dialog = dynamic_cast<CertificateDialog&>(window);
                EXPECT_FALSE(dialog.okButton()->isEnabled());
                EXPECT_FALSE(dialog.viewButton()->isEnabled());
                // The disabled OK must not end the dialog; only Cancel or closing does.
                QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
                if (viaButton)
                    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
                else
                    dialog.close();
            });
        EXPECT_TRUE(acted);
        EXPECT_EQ(result.chosenIndex, -1);
        // Apart from the index, a cancelled result keeps the default-constructed values.
        EXPECT_EQ(result.cadesType, dialogs::CertificateChoiceResult{}.cadesType);
    }
}

TEST(CertificateDialog, RunReturnsTheChoice) {
    auto request = sampleRequest();
    dialogs::CertificateChoiceResult result;
    const bool acted = samples::actOnModal(
        "certificates", [&] { result = showCertificateChoice(request); },
        [&](QWidget& window) {
            auto& dialog = dynamic_cast<CertificateDialog&>(window);
            // Shown row 3 is request index 1.
            selectRow(dialog, 3);  // Smith John
            clickBox(dialog.proofBox());
            // Text set directly in the logo edit, not only a chooser's answer, becomes logoPath.
            dialog.logoEdit()->setText("/tmp/other.jpeg");
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        });
    EXPECT_TRUE(acted);
    EXPECT_EQ(result.chosenIndex, 1);
    // Proof clicked on while the time stamp is on gives 93; law stays on, giving 4.
    EXPECT_EQ(result.cadesType, 93);
    EXPECT_EQ(result.appearanceType, 4);
    EXPECT_EQ(result.logoPath, u"/tmp/other.jpeg");
}

TEST(CertificateDialog, ViewShowsTheFirstEqualEntrysCertificate) {
    auto request = sampleRequest();
    const CertificateRow same{u"Копия", u"УЦ", u"01.01.2025", u"01.01.2026"};
    // Sorted, these show as copy (1), copy (2), Яковлев (0).
    request.rows = {{u"Яковлев", u"УЦ", u"", u""}, same, same};
    std::vector<std::size_t> asked;
    bool fail = false;
    // Records each index the dialog asks to view. With fail set it returns only an error code
    // instead of a view.
    request.viewCertificate = [&](std::size_t index) {
        asked.push_back(index);
        dialogs::Shown<dialogs::CertificateView> shown;
        if (fail)
            shown.error.messageCode = 300;
        else
            shown.view = samples::gostView();
        return shown;
    };
    CertificateDialog dialog(request);
    showUp(dialog);
    QTest::mouseClick(dialog.viewButton(), Qt::LeftButton);  // disabled: nothing
    EXPECT_TRUE(asked.empty());

    selectRow(dialog, 1);  // the second copy
    QString title;
    EXPECT_TRUE(samples::actOnModal(
        "certificateViewer", [&] { QTest::mouseClick(dialog.viewButton(), Qt::LeftButton); },
        [&](QWidget& viewer) {
            // The title comes from the returned sample view, not from the selected row's subject.
            title = dynamic_cast<CertificateViewer&>(viewer).titleLabel()->text();
            EXPECT_EQ(viewer.parentWidget(), &dialog);
            viewer.close();
        }));
    EXPECT_EQ(title, QString::fromUtf16(u"Петров Иван Сергеевич"));
    // Although the second copy was selected, the first equal entry, index 1, is asked for.
    EXPECT_EQ(asked, (std::vector<std::size_t>{1}));

    // A double click does the same.
    QTreeWidgetItem* item = dialog.listView()->topLevelItem(0);
    EXPECT_TRUE(samples::actOnModal(
        "certificateViewer",
        [&] {
            // What a window system sends for a double click.
            QWidget* viewport = dialog.listView()->viewport();
            // Item 0 is the first copy, which also resolves to index 1.
            const QPoint at = dialog.listView()->visualItemRect(item).center();
            QTest::mousePress(viewport, Qt::LeftButton, {}, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        },
        [&](QWidget& viewer) { viewer.close(); }));
    EXPECT_EQ(asked, (std::vector<std::size_t>{1, 1}));

    // Without a view the error is reported instead; no viewer comes up.
    fail = true;
    EXPECT_TRUE(samples::actOnModal(
        "errorReport", [&] { QTest::mouseClick(dialog.viewButton(), Qt::LeftButton); },
        [&](QWidget& box) {
            EXPECT_EQ(samples::shownWindow("certificateViewer"), nullptr);
            box.close();
        }));
    // The failed attempt still called viewCertificate, and the dialog is still open after the
    // error report closes.
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_FALSE(dialog.isHidden());
}

TEST(CertificateDialog, EditTspTakesOnlyARealChoice) {
    struct Case {
        const char* what;
        std::function<int(QWidget*, QString&)> chooser;
        QString shown;
        int stores;
    };
    const QString old = "http://tsp.example.com:80/tsp/";
    // The chooser's int return accepts (1) or cancels (0). Only an accepted answer that is
    // non-empty after trailing whitespace is trimmed replaces the shown address and is stored; an
    // exception leaves both unchanged.
    const Case cases[] = {
        {"chosen",
         [](QWidget*, QString& a) {
             a = "http://new.example/tsp \t";
             return 1;
         },
         "http://new.example/tsp", 1},
        {"cancelled",
         [](QWidget*, QString& a) {
             a = "http://ignored/";
             return 0;
         },
         old, 0},
        {"spaces only",
         [](QWidget*, QString& a) {
             a = "   ";
             return 1;
         },
         old, 0},
        {"failed", [](QWidget*, QString&) -> int { throw std::runtime_error("no list"); }, old, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto request = sampleRequest();
        int stores = 0;
        request.storeCurrentTsp = [&](const std::u16string&) { ++stores; };
        CertificateDialog dialog(request);
        // Preset to non-empty text so the check below proves the chooser is handed an empty
        // address, not the current one.
        QString given = "not empty";
        dialog.setTspChooser([&](QWidget* parent, QString& address) {
            EXPECT_EQ(parent, &dialog);
            given = address;
            return c.chooser(parent, address);
        });
        showUp(dialog);
        QTest::mouseClick(dialog.editTspButton(), Qt::LeftButton);
        EXPECT_TRUE(given.isEmpty());
        EXPECT_EQ(dialog.tspEdit()->text(), c.shown);
        EXPECT_EQ(stores, c.stores);
        selectRow(dialog, 0);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // The accepted result carries whatever address the edit shows.
        EXPECT_EQ(QString::fromStdU16String(dialog.choiceResult().tspAddress), c.shown);
    }
}

TEST(CertificateDialog, ChangeTakesTheChosenLogo) {
    CertificateDialog dialog(sampleRequest());
    QString started;
    std::optional<QString> answer = "/srv/logos/печать.jpeg";
    dialog.setLogoChooser([&](QWidget*, const QString& current) {
        // Unlike the time-stamp chooser, the logo chooser is handed the current path.
        started = current;
        return answer;
    });
    showUp(dialog);
    QTest::mouseClick(dialog.changeLogoButton(), Qt::LeftButton);
    EXPECT_EQ(started, QString::fromUtf16(u"/home/user/Документы/логотип.jpg"));
    EXPECT_EQ(dialog.logoEdit()->text(), QString::fromUtf16(u"/srv/logos/печать.jpeg"));
    // An empty optional acts as a cancelled chooser and leaves the edit as it was.
    answer.reset();  // cancelled
    QTest::mouseClick(dialog.changeLogoButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.logoEdit()->text(), QString::fromUtf16(u"/srv/logos/печать.jpeg"));
    selectRow(dialog, 0);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.choiceResult().logoPath, u"/srv/logos/печать.jpeg");
}

TEST(CertificateDialog, TheFileChooserIsAJpegOpenDialog) {
    CertificateDialog dialog(sampleRequest());
    showUp(dialog);
    // With no chooser set, the button opens a file dialog named logoFile; rejecting it keeps the
    // old path.
    bool acted = samples::actOnModal(
        "logoFile", [&] { QTest::mouseClick(dialog.changeLogoButton(), Qt::LeftButton); },
        [](QWidget& chooser) {
            auto& files = dynamic_cast<QFileDialog&>(chooser);
            EXPECT_EQ(files.nameFilters(), QStringList{"JPEG (*.jpg *.jpeg)"});
            EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptOpen);
            files.reject();
        });
    EXPECT_TRUE(acted);
    EXPECT_EQ(dialog.logoEdit()->text(), QString::fromUtf16(u"/home/user/Документы/логотип.jpg"));
}

TEST(CertificateDialog, VeryLongTextsKeepTheLayout) {
    auto request = sampleRequest();
    const std::u16string longText(5000, u'Ж');
    request.rows = {{longText, longText, longText, longText}, {u"Б", longText, u"", u""}};
    request.currentTsp = u"http://" + std::u16string(3000, u'x') + u"/";
    request.logoPath = u"/" + longText + u".jpg";
    CertificateDialog dialog(request);
    // The size is taken before showing, so any growth caused by the long texts during layout is
    // caught.
    const QSize before = dialog.size();
    showUp(dialog);
    EXPECT_EQ(dialog.size(), before);
    // The one-letter subject Б sorts before the row of 5000 Ж.
    EXPECT_EQ(cell(dialog, 0, 0), QString::fromUtf16(u"Б"));
    // Column widths stay within 180 pixels however wide their text is.
    for (int column = 0; column < 4; ++column) EXPECT_LE(dialog.listView()->columnWidth(column), 180);
    selectRow(dialog, 1);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.choiceResult().chosenIndex, 0);
    // The 3000-character address passes through whole.
    EXPECT_EQ(dialog.choiceResult().tspAddress, request.currentTsp);
}

// Every text fits its control and stays inside the dialog, in both
// languages; the screenshots are for review.
TEST(CertificateDialog, Screenshots) {
    // Images go to the ZV_SCREENSHOT_DIR folder, which is created if missing.
    const QString folder = QStringLiteral(ZV_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& [language, name] : {std::pair{0, "certificates-en.png"}, std::pair{1, "certificates-ru.png"}}) {
        SCOPED_TRACE(name);
        auto request = sampleRequest();
        request.language = language;
        CertificateDialog dialog(request);
        showUp(dialog);
        selectRow(dialog, 2);
        // A size hint wider than the widget would mean its text is cut off.
        for (auto* box : dialog.findChildren<QCheckBox*>())
            EXPECT_LE(box->sizeHint().width(), box->width()) << box->objectName().toStdString();
        for (auto* label : dialog.findChildren<QLabel*>())
            EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        for (auto* button : dialog.findChildren<QPushButton*>())
            EXPECT_LE(button->sizeHint().width(), button->width()) << button->objectName().toStdString();
        for (auto* widget : dialog.findChildren<QWidget*>()) {
            // Only direct children are checked against the dialog's rectangle, because a widget's
            // geometry is relative to its own parent.
            if (widget->parentWidget() != &dialog) continue;
            EXPECT_TRUE(dialog.rect().contains(widget->geometry())) << widget->objectName().toStdString();
        }
        // A label's text ends before its edit starts.
        for (const auto& [label, edit] :
             {std::pair{dialog.tspLabel(), dialog.tspEdit()}, std::pair{dialog.logoLabel(), dialog.logoEdit()}})
            EXPECT_LT(label->x() + label->sizeHint().width(), edit->x()) << label->text().toStdString();
        // Each edit must end before its button begins, so the two never overlap.
        EXPECT_LT(dialog.tspEdit()->geometry().right(), dialog.editTspButton()->x());
        EXPECT_LT(dialog.logoEdit()->geometry().right(), dialog.changeLogoButton()->x());
        EXPECT_TRUE(dialog.grab().save(folder + "/" + name));
    }
}

}  // namespace
}  // namespace zv::ui
