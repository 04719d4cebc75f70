// Pages 5 to 8 as widgets, offscreen: what the controls show and do, and
// screenshots of each page at its own size.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "GeneratedCertificate.h"
#include "PageLogicFixture.h"
#include "support/QtApplicationEnvironment.h"
#include "ui/DialogChecks.h"
#include "ui/TspDialog.h"
#include "wizard/PageLogic.h"
#include "wizard/PageViews.h"
#include "wizard/WizardModel.h"

namespace zv::wizard {
namespace {

using test::kBackNext;
using test::kBackOnly;

using Factory = std::unique_ptr<PageView> (*)(WizardModel&, MessageSink&);

// A click on a check box or radio button lands on its indicator: the
// control's width runs past its text.
void click(QAbstractButton* button) {
    // Both coordinates use the height, so the point sits half a height in from the left edge,
    // inside the square indicator rather than on the text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
}

// Typing any text, letters outside ASCII included.
void type(QWidget* widget, const QString& text) {
    // The key code is left unknown and the character travels as the event text, one click per
    // character.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Runs `open`, which shows a modal dialog of type T, and `act` on the dialog
// once it is up (the dialog may take a few turns of the event loop to come).
// False when none came up.
template <typename T, typename Open, typename Act>
bool withDialog(Open open, Act act) {
    // The timer fires inside the event loop the modal dialog runs, so it can act while open() is
    // still blocked.
    bool acted = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // Polling goes on until the active modal widget is a visible T. The timer stops before act
        // runs, so act runs once even if it spins the event loop itself.
        if (dialog == nullptr || !dialog->isVisible()) return;
        poll.stop();
        acted = true;
        act(*dialog);
    });
    poll.start();
    // If no dialog comes up, open() returns, the timer stops and acted stays false.
    open();
    poll.stop();
    return acted;
}

// The fixture holds one page view at a time over its own model and sink, and its helpers find that
// page's children by object name.
class PagesTest : public ::testing::Test {
protected:
    // Builds the page and enters it as the frame does the first time.
    PageView& open(Factory make) {
        // The order follows the frame's first entry: create, activate, then refresh, so the
        // widgets hold the model's values before the page is shown.
        page_ = make(model, sink);
        // Counts every state-changed callback the view raises, so tests can check when and how
        // often it happens.
        page_->setStateChanged([this] { ++stateChanges; });
        page_->logic().create();
        page_->logic().activate();
        page_->refresh();
        page_->show();
        // Waiting until the page is exposed gives geometry checks and screenshots the laid-out
        // sizes.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
        return *page_;
    }
    // Enters the page again.
    void reenter() {
        // create runs once per page, so a later visit repeats only activate and refresh.
        page_->logic().activate();
        page_->refresh();
    }

    template <typename T>
    T* child(const char* name) {
        T* widget = page_->findChild<T*>(QLatin1String(name));
        // A missing child is reported with the name that was looked up.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // isHidden looks at the widget's own hidden state, not at whether its ancestors are visible.
    bool shown(const char* name) { return !child<QWidget>(name)->isHidden(); }
    unsigned buttons() { return page_->logic().buttons(); }

    // Every shown text fits its control; nothing shown leaves the page.
    void expectTidy(const std::string& where) {
        ui::checks::expectTextsFit(*page_, where);
        for (const QAbstractButton* button : page_->findChildren<QAbstractButton*>()) {
            // Only buttons visible within the page are checked, and the width a button asks for
            // must fit the width it was given, so no caption is cut.
            if (!button->isVisibleTo(page_.get())) continue;
            EXPECT_LE(button->sizeHint().width(), button->width()) << where << ": " << button->text().toStdString();
        }
        for (const QWidget* widget : page_->findChildren<QWidget*>()) {
            // Only direct children are checked against the page's rectangle, because deeper
            // widgets have geometry relative to their own parents.
            if (!widget->isVisibleTo(page_.get()) || widget->parentWidget() != page_.get()) continue;
            EXPECT_TRUE(page_->rect().contains(widget->geometry()))
                << where << ": " << widget->objectName().toStdString();
        }
    }
    void screenshot(const char* name) {
        // Layout checks run before the image is saved, so each screenshot comes with its tidiness
        // results.
        expectTidy(name);
        ui::checks::saveScreenshot(*page_, QString::fromLatin1(name));
    }

    WizardModel model;
    test::RecordingSink sink;
    int stateChanges = 0;

private:
    std::unique_ptr<PageView> page_;
};

TEST_F(PagesTest, FormatKindsShareTheBottomOfThePage) {
    // CadesType 5 shows the timestamp address, LockAfterSign 1 ticks the lock box, and Permissions
    // 2 shows as form filling once certifying is picked.
    model.settings.CadesType = 5;
    model.settings.CurrentTSP = u"http://tsp.example.com/tsp";
    model.settings.Permissions = 2;
    model.settings.LockAfterSign = 1;
    PageView& page = open(makeFormatView);
    // Each page opens at exactly its minimum size.
    EXPECT_EQ(page.size(), page.minimumSize());
    EXPECT_TRUE(child<QRadioButton>("ordinary")->isChecked());
    EXPECT_TRUE(shown("lockAfterSign"));
    EXPECT_TRUE(child<QCheckBox>("lockAfterSign")->isChecked());
    EXPECT_FALSE(shown("permissions"));
    EXPECT_EQ(child<QLineEdit>("tspAddress")->text(), "http://tsp.example.com/tsp");
    screenshot("wizard-format-ordinary.png");

    // Switching to certifying hides the lock box and shows the permissions group in the same
    // place.
    click(child<QRadioButton>("certifying"));
    EXPECT_FALSE(shown("lockAfterSign"));
    EXPECT_TRUE(shown("permissions"));
    EXPECT_TRUE(child<QRadioButton>("permitFormFilling")->isChecked());
    // The lock box stands where the permissions group is.
    EXPECT_TRUE(child<QGroupBox>("permissions")->geometry().contains(child<QCheckBox>("lockAfterSign")->geometry()));
    screenshot("wizard-format-certifying.png");

    // Next saves Permissions 1 for no changes, keeps LockAfterSign at 1 although its box is
    // hidden, and leaves CadesType at 5.
    click(child<QRadioButton>("permitNoChanges"));
    EXPECT_TRUE(page.logic().next());
    EXPECT_EQ(model.settings.IsCertified, 1);
    EXPECT_EQ(model.settings.Permissions, 1);
    EXPECT_EQ(model.settings.LockAfterSign, 1);
    EXPECT_EQ(model.settings.CadesType, 5);
}

TEST_F(PagesTest, FormatTimeStampBoxDrivesItsControlsAndNext) {
    // 93 checks both timestamp and proof. No address is set here, so Next is withheld.
    model.settings.CadesType = 93;
    open(makeFormatView);
    auto* timestamp = child<QCheckBox>("timestamp");
    auto* address = child<QLineEdit>("tspAddress");
    auto* proof = child<QCheckBox>("proof");
    EXPECT_TRUE(timestamp->isChecked() && proof->isChecked() && proof->isEnabled() && address->isEnabled());
    EXPECT_EQ(buttons(), kBackOnly);

    // Unchecking the timestamp clears and disables proof, and disables the address and its button.
    // That removes the need for an address, so Next comes back.
    click(timestamp);
    EXPECT_FALSE(proof->isChecked());
    for (QWidget* widget : {static_cast<QWidget*>(address), static_cast<QWidget*>(proof),
                            static_cast<QWidget*>(child<QPushButton>("changeTsp"))})
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_EQ(buttons(), kBackNext);
    EXPECT_GT(stateChanges, 0);

    click(timestamp);
    EXPECT_EQ(buttons(), kBackOnly);
    // Each typed character raises exactly one state change. One character in the address is enough
    // for Next, and deleting it withholds Next again.
    stateChanges = 0;
    QTest::keyClicks(address, "h");
    EXPECT_EQ(buttons(), kBackNext);
    EXPECT_EQ(stateChanges, 1);
    QTest::keyClick(address, Qt::Key_Backspace);
    EXPECT_EQ(buttons(), kBackOnly);
}

TEST_F(PagesTest, FormatChangeTakesTheAddressPickedFromTheList) {
    model.settings.CadesType = 5;
    open(makeFormatView);
    auto* address = child<QLineEdit>("tspAddress");
    auto* change = child<QPushButton>("changeTsp");

    // Cancelled: the edit keeps its text.
    QTest::keyClicks(address, "x");
    // withNextModal acts on the next modal that opens, and the cast checks that it is the TSP
    // dialog.
    EXPECT_TRUE(ui::checks::withNextModal([&] { QTest::mouseClick(change, Qt::LeftButton); },
                                          [](QWidget& modal) {
                                              auto* dialog = dynamic_cast<ui::TspDialog*>(&modal);
                                              ASSERT_NE(dialog, nullptr);
                                              QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
                                          }));
    EXPECT_EQ(address->text(), "x");
    QTest::keyClick(address, Qt::Key_Backspace);
    ASSERT_EQ(buttons(), kBackOnly);

    // Selecting the new entry puts its template text into the address edit, which raises state
    // changes and offers Next.
    stateChanges = 0;
    EXPECT_TRUE(ui::checks::withNextModal([&] { QTest::mouseClick(change, Qt::LeftButton); },
                                          [](QWidget& modal) {
                                              auto* dialog = dynamic_cast<ui::TspDialog*>(&modal);
                                              ASSERT_NE(dialog, nullptr);
                                              // A new entry keeps its template when its edit is left.
                                              QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
                                              // Escape closes the editor that Add opened, if that
                                              // editor took focus, before Select is pressed.
                                              if (QWidget* editor = QApplication::focusWidget(); editor != nullptr)
                                                  QTest::keyClick(editor, Qt::Key_Escape);
                                              QTest::mouseClick(dialog->selectButton(), Qt::LeftButton);
                                          }));
    EXPECT_EQ(address->text(), "http://");
    EXPECT_EQ(buttons(), kBackNext);
    EXPECT_GT(stateChanges, 0);
}

TEST_F(PagesTest, AppearanceRowsFollowTheChoice) {
    auto& s = model.settings;
    // AppearanceType 1 shows the none choice. Position, size and logo are still loaded from the
    // model and appear once another choice is picked.
    s.AppearanceType = 1;
    s.PageNumber = 1;
    s.CoordX = 150;
    s.CoordY = 40;
    s.AppearanceWidth = 200;
    s.AppearanceHeight = 60;
    s.LogoPath = u"/home/user/Изображения/логотип.jpg";
    PageView& page = open(makeAppearanceView);
    EXPECT_EQ(page.size(), page.minimumSize());
    EXPECT_TRUE(child<QRadioButton>("appearanceNone")->isChecked());
    for (const char* name : {"pageNumber", "coordX", "coordY", "appearanceWidth", "appearanceHeight", "templateName",
                             "logoPath", "changeLogo"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(buttons(), kBackNext);
    screenshot("wizard-appearance-none.png");

    // Statutory shows the position, size and logo rows but not the template name, and the X edit
    // holds the stored 150.
    click(child<QRadioButton>("appearanceStatutory"));
    for (const char* name :
         {"pageNumber", "coordX", "coordY", "appearanceWidth", "appearanceHeight", "logoPath", "changeLogo"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_FALSE(shown("templateName"));
    EXPECT_EQ(child<QLineEdit>("coordX")->text(), "150");
    EXPECT_EQ(buttons(), kBackNext);
    screenshot("wizard-appearance-statutory.png");

    // Template swaps the logo rows for the template-name row.
    click(child<QRadioButton>("appearanceTemplate"));
    EXPECT_TRUE(shown("templateName"));
    EXPECT_FALSE(shown("logoPath"));
    EXPECT_FALSE(shown("changeLogo"));
    // The template name is empty: Next waits, and typing one changes nothing yet.
    EXPECT_EQ(buttons(), kBackOnly);
    stateChanges = 0;
    type(child<QLineEdit>("templateName"), QStringLiteral("Штамп организации"));
    EXPECT_EQ(buttons(), kBackOnly);
    // Clicking the already-checked template choice makes the page evaluate the typed name, which
    // gives one state change and offers Next.
    click(child<QRadioButton>("appearanceTemplate"));
    EXPECT_EQ(buttons(), kBackNext);
    EXPECT_EQ(stateChanges, 1);
    screenshot("wizard-appearance-template.png");

    // Next saves 8 for the template choice together with the typed name, and keeps the stored
    // coordinates.
    EXPECT_TRUE(page.logic().next());
    EXPECT_EQ(s.AppearanceType, 8);
    EXPECT_EQ(s.AppearanceTemplate, u"Штамп организации");
    EXPECT_EQ(s.CoordX, 150);
}

TEST_F(PagesTest, AppearanceNumberEditsTakeDigitsOnly) {
    // AppearanceType 4 shows the number rows and the logo rows.
    model.settings.AppearanceType = 4;
    PageView& page = open(makeAppearanceView);
    for (const char* name : {"coordX", "coordY", "appearanceWidth", "appearanceHeight"}) {
        auto* edit = child<QLineEdit>(name);
        edit->clear();
        // The number edits drop the sign, the letters, the space and the x, so -0a15 0x leaves
        // 0150.
        QTest::keyClicks(edit, "-0a15 0x");
        EXPECT_EQ(edit->text(), "0150") << name;
    }
    auto* pageNumber = child<QLineEdit>("pageNumber");
    pageNumber->clear();
    // The page-number edit takes any text, including a leading space, a hyphen and letters.
    type(pageNumber, QStringLiteral(" 2-я"));
    EXPECT_EQ(pageNumber->text(), " 2-я");
    auto* x = child<QLineEdit>("coordX");
    x->clear();
    // Leading zeros stay in the edit until the value is saved.
    QTest::keyClicks(x, "00150");

    // Entering the page again keeps what was typed.
    reenter();
    EXPECT_EQ(x->text(), "00150");
    EXPECT_EQ(pageNumber->text(), " 2-я");
    EXPECT_EQ(buttons(), kBackNext);
    // Back parses the digits: 00150 and 0150 both become 150, and the page-number text yields 2.
    page.logic().back();
    EXPECT_EQ(model.settings.AppearanceType, 4);
    EXPECT_EQ(model.settings.CoordX, 150);
    EXPECT_EQ(model.settings.CoordY, 150);
    EXPECT_EQ(model.settings.PageNumber, 2);
}

TEST_F(PagesTest, AppearanceLogoComesFromAJpegFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Four empty files: two end in a JPEG extension, and d.jpg.txt does not match, because its
    // last suffix is txt.
    for (const char* name : {"a.jpg", "b.jpeg", "c.png", "d.jpg.txt"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString chosen = folder.filePath(QStringLiteral("b.jpeg"));
    model.settings.AppearanceType = 4;
    model.settings.LogoPath = folder.filePath(QStringLiteral("a.jpg")).toStdU16String();
    open(makeAppearanceView);
    auto* logo = child<QLineEdit>("logoPath");
    auto* change = child<QPushButton>("changeLogo");

    // The first pass cancels and the second accepts, so the edit must first keep the old logo and
    // then take the new one.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "chosen" : "cancelled");
        int listed = -1;
        QString filterShown;
        EXPECT_TRUE(withDialog<QFileDialog>([&] { QTest::mouseClick(change, Qt::LeftButton); },
                                            [&](QFileDialog& dialog) {
                                                // The child names are those of Qt's own non-native
                                                // file dialog. When a child is missing, the checks
                                                // below see their default values and fail.
                                                if (auto* types = dialog.findChild<QComboBox*>("fileTypeCombo"))
                                                    filterShown = types->currentText();
                                                if (auto* files = dialog.findChild<QFileSystemModel*>()) {
                                                    const QModelIndex root = files->index(folder.path());
                                                    // Waits up to five seconds, because the file model
                                                    // fills the folder listing asynchronously.
                                                    static_cast<void>(QTest::qWaitFor(
                                                        [&] { return files->rowCount(root) >= 2; }, 5000));
                                                    listed = files->rowCount(root);
                                                }
                                                if (!accept) {
                                                    dialog.reject();
                                                    return;
                                                }
                                                // Typed as a user would, whatever the view has loaded.
                                                if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"))
                                                    name->setText(chosen);
                                                static_cast<QDialog&>(dialog).accept();
                                                // A dialog still visible after accept did not take
                                                // the name, and rejecting it lets open() return.
                                                if (dialog.isVisible()) {
                                                    ADD_FAILURE() << "the file was not taken";
                                                    dialog.reject();
                                                }
                                            }));
        EXPECT_EQ(filterShown, "JPEG (*.jpg; *.jpeg)");
        EXPECT_EQ(listed, 2);  // a.jpg and b.jpeg
        EXPECT_EQ(logo->text(), accept ? chosen : folder.filePath(QStringLiteral("a.jpg")));
    }
}

TEST_F(PagesTest, ReasonKeepsWhatIsTypedOrPicked) {
    model.settings.Reason = u"Я проверил этот документ";
    model.settings.Location = u"г. Москва, ул. Тверская, д. 1";
    model.settings.Contact = u"ivanov@example.ru";
    PageView& page = open(makeReasonView);
    EXPECT_EQ(page.size(), page.minimumSize());
    auto* reason = child<QComboBox>("reason");
    // Seven reasons are offered, in the page's own order.
    ASSERT_EQ(reason->count(), 7);
    EXPECT_EQ(reason->itemText(0), "Подпись документа");
    EXPECT_EQ(reason->currentText(), "Я проверил этот документ");
    EXPECT_EQ(child<QLineEdit>("location")->text(), "г. Москва, ул. Тверская, д. 1");
    EXPECT_EQ(page.logic().nextCaption(), u"Запуск");

    // Showing the list: the page with the drop-down open over it.
    expectTidy("reason");
    reason->showPopup();
    QWidget* popup = reason->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // The popup is a separate window, so its offset from the page is measured in global
    // coordinates, and the canvas grows to hold both.
    const QPoint offset = popup->mapToGlobal(QPoint()) - page.mapToGlobal(QPoint());
    QPixmap canvas(page.size().expandedTo(QSize(offset.x() + popup->width(), offset.y() + popup->height())));
    // Filling with the window colour gives a defined background wherever the canvas extends past
    // the page.
    canvas.fill(page.palette().color(QPalette::Window));
    {
        // The painter lives in its own scope so it ends before the pixmap is saved.
        QPainter painter(&canvas);
        painter.drawPixmap(0, 0, page.grab());
        painter.drawPixmap(offset, popup->grab());
    }
    EXPECT_TRUE(canvas.save(ui::checks::screenshotPath(QStringLiteral("wizard-reason.png"))));
    reason->hidePopup();

    // Typed: a prefix of a listed reason stays as typed.
    reason->lineEdit()->selectAll();
    type(reason->lineEdit(), QStringLiteral("Подпись"));
    EXPECT_EQ(reason->currentText(), "Подпись");
    // Back saves the typed reason as it stands, and the untouched location as it was loaded.
    page.logic().back();
    EXPECT_EQ(model.settings.Reason, u"Подпись");
    EXPECT_EQ(model.settings.Location, u"г. Москва, ул. Тверская, д. 1");

    // Picked from the list.
    reason->setCurrentIndex(2);
    // The typed text lands after the loaded contact, as the saved value below shows.
    type(child<QLineEdit>("contact"), QStringLiteral(", +7 495 000-00-00"));
    EXPECT_TRUE(page.logic().next());
    EXPECT_EQ(model.settings.Reason, u"Я одобряю этот документ");
    EXPECT_EQ(model.settings.Contact, u"ivanov@example.ru, +7 495 000-00-00");
    EXPECT_EQ(reason->count(), 7);  // nothing typed joins the list
}

TEST_F(PagesTest, RequirementsCertificateRowsFollowTheSpecificSignerBox) {
    // VerifyAll 0 ticks the specific-signer box. With no certificate, the subject shows the
    // placeholder and Next is withheld.
    model.settings.VerifyAll = 0;
    model.settings.CadesType = 93;
    PageView& page = open(makeRequirementsView);
    EXPECT_EQ(page.size(), page.minimumSize());
    EXPECT_TRUE(child<QCheckBox>("checkTimestamp")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("checkProof")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("specificSigner")->isChecked());
    EXPECT_EQ(child<QLineEdit>("subject")->text(), "Нет данных");
    EXPECT_TRUE(child<QPushButton>("chooseFromStore")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("showCertificate")->isEnabled());
    EXPECT_EQ(buttons(), kBackOnly);
    screenshot("wizard-requirements-empty.png");

    // Unticking disables every certificate row and both certificate buttons, and offers Next.
    click(child<QCheckBox>("specificSigner"));
    for (const char* name : {"subject", "issuer", "validity", "chooseFromStore", "showCertificate"})
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    EXPECT_EQ(buttons(), kBackNext);
    EXPECT_GT(stateChanges, 0);

    // Proof pulls the timestamp back on, so Back saves 93 together with VerifyAll 1 and the
    // certifying choice.
    click(child<QCheckBox>("checkTimestamp"));
    EXPECT_FALSE(child<QCheckBox>("checkTimestamp")->isChecked());
    click(child<QCheckBox>("checkProof"));
    EXPECT_TRUE(child<QCheckBox>("checkTimestamp")->isChecked());
    click(child<QRadioButton>("certifying"));
    page.logic().back();
    EXPECT_EQ(model.settings.CadesType, 93);
    EXPECT_EQ(model.settings.VerifyAll, 1);
    EXPECT_EQ(model.settings.IsCertified, 1);
}

TEST_F(PagesTest, RequirementsShowTheWizardsCertificate) {
    // With a certificate already in the model, its subject, issuer and validity fill the rows on
    // entry, and Show is enabled.
    model.settings.VerifyAll = 0;
    model.settings.IsCertified = 1;
    model.settings.Cert = test::generatedCertificate();
    open(makeRequirementsView);
    EXPECT_TRUE(child<QRadioButton>("certifying")->isChecked());
    EXPECT_EQ(child<QLineEdit>("subject")->text(), "Иванов Иван Иванович");
    EXPECT_EQ(child<QLineEdit>("issuer")->text(), "Тестовый удостоверяющий центр");
    EXPECT_TRUE(child<QPlainTextEdit>("validity")->toPlainText().startsWith("Действителен с: "));
    EXPECT_TRUE(child<QPushButton>("showCertificate")->isEnabled());
    EXPECT_EQ(buttons(), kBackNext);
    screenshot("wizard-requirements-cert.png");
}

}  // namespace
}  // namespace zv::wizard
