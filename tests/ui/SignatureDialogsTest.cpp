/*
 * Tests the validation status window, the signature properties window, the time-stamp viewer and
 * the error box through their child widgets. Builders make English or Russian requests, and each
 * test opens a dialog and finds its children by object name. Modal runs go through withNextModal,
 * which queues the action before the blocking call. The values the show functions return are
 * checked against the button pressed or the way the window closed. The Screenshots tests save a
 * grab of each window and check that its texts fit. Error texts are checked as the catalogue
 * message, then a separator, the hex system code and the system's text for that code.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <string>

#include "DialogChecks.h"
#include "messages/MessageCatalogue.h"
#include "ui/CatalogueText.h"
#include "ui/DialogEntries.h"
#include "ui/PropertiesDialog.h"
#include "ui/StatusDialog.h"
#include "ui/StatusIcons.h"
#include "ui/TimestampViewer.h"
#include "ui/Viewers.h"
#include "zvlib/SystemErrorText.h"

namespace zv::ui {
namespace {

using checks::expectTextsFit;
using checks::press;
using checks::saveScreenshot;
using checks::withNextModal;

// The language codes the dialogs take.
constexpr std::int32_t kEnglish = 0;
constexpr std::int32_t kRussian = 1;

// Any code other than kRussian maps to "en".
const char* languageTag(std::int32_t language) { return language == kRussian ? "ru" : "en"; }

// The variant goes between the dialog name and the language tag. For example,
// ("signature-properties", kRussian, "-timestamp") gives "signature-properties-timestamp-ru.png".
QString screenshotName(const char* dialog, std::int32_t language, const char* variant = "") {
    return QStringLiteral("%1%2-%3.png")
        .arg(QLatin1String(dialog), QLatin1String(variant), QLatin1String(languageTag(language)));
}

// Compares pixels rather than pixmap objects, so the check holds whichever pixmap the dialog made.
// A missing label counts as not matching.
bool samePicture(const QLabel* label, std::uint32_t iconId) {
    return label != nullptr && label->pixmap().toImage() == statusIcon(iconId).toImage();
}

// Uses EXPECT rather than ASSERT, since fatal assertions can't be used in a function that returns
// a value. A missing child fails the test and the caller gets nullptr.
template <typename T>
T* child(const QWidget& window, const char* name) {
    auto* found = window.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Icon 141 and a three-line status text in the requested language.
dialogs::StatusRequest statusRequest(std::int32_t language) {
    dialogs::StatusRequest request;
    request.language = language;
    request.iconId = 141;
    request.statusText = language == kRussian
                             ? u"Подпись ДЕЙСТВИТЕЛЬНА, подписано: Петрова Анна Сергеевна.\n"
                               u"- Документ не изменялся с момента применения этой подписи.\n"
                               u"- Личность подписавшего действительна."
                             : u"Signature is VALID, signed by Petrova Anna Sergeevna.\n"
                               u"- The Document has not been modified since this signature was applied.\n"
                               u"- The signer's identity is valid.";
    return request;
}

// The texts follow the core's order: signer, date, location, contact, reason. Only the reason
// depends on the language, which lets the English field test tell it apart.
dialogs::PropertiesRequest propertiesRequest(std::int32_t language, bool hasTimestamp) {
    dialogs::PropertiesRequest request;
    request.language = language;
    request.iconId = 139;
    request.statusText = language == kRussian
                             ? u"Действительность подписи НЕ УСТАНОВЛЕНА.\n"
                               u"- Документ не изменялся с момента применения этой подписи.\n"
                               u"- Личность подписавшего неизвестна, так как сертификат не проверен."
                             : u"Signature validity is UNKNOWN.\n"
                               u"- The Document has not been modified since this signature was applied.\n"
                               u"- The signer's identity is unknown because the certificate has not been verified.";
    request.texts = {u"Петрова Анна Сергеевна", u"2026.12.13 10:41:07 +03'00'", u"Москва, ул. Тверская, д. 1",
                     u"+7 495 000-00-00, petrova@example.ru",
                     language == kRussian ? u"Согласовано" : u"I am the author of this document"};
    request.hasTimestamp = hasTimestamp;
    return request;
}

// The six fields are in the order the viewer's table must show them.
dialogs::TimestampView timestampView(bool withCertificate) {
    dialogs::TimestampView view;
    view.fields = {
        {u"Time", u"2026.12.13 10:41:08 +03'00'"},
        {u"TSA", u"CN=Служба штампов времени, O=Удостоверяющий центр, L=Москва, C=RU"},
        {u"Policy", u"1.2.643.2.2.38.4"},
        {u"Serial number", u"0x3A8F00C2"},
        {u"Hash", u"GOST R 34.11-2012 256: 5F2C9A0D1E7B3C44A08E6F1D2B9C7A35E4F10B6D8C2A9E7F0314D5B6C8A9E2F1"},
        {u"Accuracy", u"1 s"},
    };
    // A minimal certificate view with only a title and a good path is enough to enable the
    // viewer's certificate button.
    if (withCertificate)
        view.tsaCertificate = dialogs::CertificateView{u"Служба штампов времени", {}, {}, {}, {}, true};
    return view;
}

// The validation status window ---------------------------------------------

TEST(StatusDialog, OnlySignaturePropertiesReturnsTrue) {
    struct Case {
        const char* how;
        bool expected;
    };
    // Only the properties button returns true. The close button, closing the window and Escape all
    // return false.
    for (const Case& c :
         {Case{"properties", true}, Case{"close", false}, Case{"window", false}, Case{"escape", false}}) {
        SCOPED_TRACE(c.how);
        // Starts as the opposite of the expected value, so a show call that never assigns fails
        // the comparison.
        bool result = !c.expected;
        const bool shown = withNextModal([&] { result = showStatusDialog(statusRequest(kEnglish)); },
                                         [&](QWidget& dialog) {
                                             EXPECT_EQ(dialog.objectName(), "validationStatus");
                                             // "window" closes the window itself and "escape"
                                             // sends the key. Any other value is the object name
                                             // of the button to press.
                                             if (c.how == std::string("window"))
                                                 dialog.close();
                                             else if (c.how == std::string("escape"))
                                                 QTest::keyClick(&dialog, Qt::Key_Escape);
                                             else
                                                 press(dialog, c.how);
                                         });
        EXPECT_TRUE(shown);
        EXPECT_EQ(result, c.expected);
    }
}

TEST(StatusDialog, ShowsTheRequestsIconAndTextInItsLanguage) {
    for (const std::int32_t language : {kEnglish, kRussian}) {
        SCOPED_TRACE(languageTag(language));
        StatusDialog dialog(statusRequest(language));
        dialog.show();
        // The title and button texts come from the message catalogue, by code, in the request's
        // language.
        EXPECT_EQ(dialog.windowTitle(), catalogueText(210, language));
        EXPECT_TRUE(samePicture(dialog.icon(), 141));
        EXPECT_EQ(dialog.statusText()->text().toStdU16String(), statusRequest(language).statusText);
        // Plain-text format keeps the status from being read as rich text, whatever characters it
        // holds.
        EXPECT_EQ(dialog.statusText()->textFormat(), Qt::PlainText);
        EXPECT_EQ(dialog.propertiesButton()->text(), catalogueText(215, language) + "...");
        // The properties button is the default, so Enter presses it.
        EXPECT_TRUE(dialog.propertiesButton()->isDefault());
        EXPECT_EQ(dialog.closeButton()->text(), catalogueText(233, language));
        expectTextsFit(dialog, languageTag(language));
        saveScreenshot(dialog, screenshotName("validation-status", language));
    }
}

TEST(StatusDialog, AnUnknownIconLeavesTheSpaceEmpty) {
    dialogs::StatusRequest request = statusRequest(kEnglish);
    // Icon id 7 has no picture; the label stays empty instead of the constructor failing.
    request.iconId = 7;
    StatusDialog dialog(request);
    EXPECT_TRUE(dialog.icon()->pixmap().isNull());
}

// The signature properties window -------------------------------------------

TEST(PropertiesDialog, EachButtonEndsWithItsAction) {
    struct Case {
        const char* how;
        std::int32_t expected;
    };
    // Each button's object name maps to the value showPropertiesDialog returns, and closing the
    // window returns the same value as the close button. The press is a programmatic click, so it
    // reaches the hidden validate button too.
    for (const Case& c : {Case{"close", 0}, Case{"validate", 1}, Case{"viewSigned", 3}, Case{"window", 0}}) {
        SCOPED_TRACE(c.how);
        // -1 is none of the expected values, so a missing assignment shows.
        std::int32_t result = -1;
        const bool shown = withNextModal([&] { result = showPropertiesDialog(propertiesRequest(kEnglish, false)); },
                                         [&](QWidget& dialog) {
                                             EXPECT_EQ(dialog.objectName(), "signatureProperties");
                                             if (c.how == std::string("window"))
                                                 dialog.close();
                                             else
                                                 press(dialog, c.how);
                                         });
        EXPECT_TRUE(shown);
        EXPECT_EQ(result, c.expected);
    }
}

TEST(PropertiesDialog, ShowsTheTextsInTheirFieldsAndHidesValidate) {
    PropertiesDialog dialog(propertiesRequest(kEnglish, false));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), catalogueText(215, kEnglish));
    EXPECT_EQ(child<QLineEdit>(dialog, "signer")->text(), QStringLiteral("Петрова Анна Сергеевна"));
    EXPECT_EQ(child<QLineEdit>(dialog, "date")->text(), QStringLiteral("2026.12.13 10:41:07 +03'00'"));
    EXPECT_EQ(child<QLineEdit>(dialog, "location")->text(), QStringLiteral("Москва, ул. Тверская, д. 1"));
    EXPECT_EQ(child<QLineEdit>(dialog, "contact")->text(), QStringLiteral("+7 495 000-00-00, petrova@example.ru"));
    EXPECT_EQ(child<QLineEdit>(dialog, "reason")->text(), QStringLiteral("I am the author of this document"));
    for (const char* name : {"signer", "date", "location", "contact", "reason"})
        EXPECT_TRUE(child<QLineEdit>(dialog, name)->isReadOnly()) << name;
    // The icon label must show the request's icon 139 as well as the five read-only texts.
    EXPECT_TRUE(samePicture(child<QLabel>(dialog, "icon"), 139));

    auto* validate = child<QPushButton>(dialog, "validate");
    // Validate stays hidden in this dialog, yet it is still the default button and carries
    // catalogue text 232.
    EXPECT_TRUE(validate->isHidden());
    EXPECT_TRUE(validate->isDefault());
    EXPECT_EQ(validate->text(), catalogueText(232, kEnglish));
}

TEST(PropertiesDialog, ATimeStampChangesTheTimesIconTextAndButton) {
    for (const bool hasTimestamp : {false, true}) {
        SCOPED_TRACE(hasTimestamp ? "time stamp" : "signer's clock");
        PropertiesDialog dialog(propertiesRequest(kRussian, hasTimestamp));
        // With a time stamp the time's icon and text switch to the stamped ones, and only then can
        // the time stamp be shown. The certificate button is enabled in both cases.
        EXPECT_TRUE(samePicture(child<QLabel>(dialog, "timeIcon"), hasTimestamp ? 150 : 120));
        EXPECT_EQ(child<QLabel>(dialog, "timeText")->text(), catalogueText(hasTimestamp ? 221 : 220, kRussian));
        EXPECT_EQ(child<QPushButton>(dialog, "showTimestamp")->isEnabled(), hasTimestamp);
        EXPECT_TRUE(child<QPushButton>(dialog, "showCertificate")->isEnabled());
    }
}

// The error box a "Show..." press opened, its text read and closed with OK.
struct Report {
    // `shown` stays false when no modal box came up, and the other fields then keep their
    // defaults.
    bool shown = false;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// The box must be a QMessageBox named errorReport and parented to `dialog`. Its text, caption and
// icon are copied out before OK is pressed.
Report pressAndReadReport(QWidget& dialog, const char* button) {
    Report report;
    report.shown = withNextModal([&] { press(dialog, button); },
                                 [&](QWidget& modal) {
                                     auto* box = qobject_cast<QMessageBox*>(&modal);
                                     ASSERT_NE(box, nullptr);
                                     EXPECT_EQ(box->objectName(), "errorReport");
                                     EXPECT_EQ(box->parentWidget(), &dialog);
                                     report.text = box->text();
                                     report.caption = box->windowTitle();
                                     report.icon = box->icon();
                                     // Pressing OK ends the box's modal run, so withNextModal can
                                     // return.
                                     press(*box, "ok");
                                 });
    return report;
}

TEST(PropertiesDialog, ShowTimestampWithAnErrorReportsItAndStaysOpen) {
    for (const std::int32_t language : {kEnglish, kRussian}) {
        SCOPED_TRACE(languageTag(language));
        dialogs::PropertiesRequest request = propertiesRequest(language, true);
        int calls = 0;
        // Counts the calls, to check that one press runs the callback exactly once.
        request.showTimestamp = [&calls] {
            ++calls;
            return dialogs::Shown<dialogs::TimestampView>{std::nullopt, {131, 0x80090008}};
        };
        PropertiesDialog dialog(request);
        dialog.show();
        const Report report = pressAndReadReport(dialog, "showTimestamp");
        EXPECT_TRUE(report.shown);
        EXPECT_EQ(calls, 1);
        // With system code 0x80090008 the text is the catalogue message for 131, a blank line,
        // "---", "[0x80090008]" on its own line, and then the system's text for that code.
        EXPECT_EQ(report.text.toStdU16String(), std::u16string(messages::messageText(131, language)) +
                                                    u"\n\n---\n[0x80090008]\n" + Zarvena::systemErrorText(0x80090008));
        EXPECT_EQ(report.caption, "Zarvena PDF");
        EXPECT_EQ(report.icon, QMessageBox::Critical);
        // The properties dialog stays open after the error box closes.
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST(PropertiesDialog, ShowCertificateNotFoundReportsTheTextAlone) {
    dialogs::PropertiesRequest request = propertiesRequest(kEnglish, false);
    // System code 0, so unlike the time-stamp case the report is the message text alone, with no
    // separator or code.
    request.showCertificate = [] { return dialogs::Shown<dialogs::CertificateView>{std::nullopt, {117, 0}}; };
    PropertiesDialog dialog(request);
    dialog.show();
    const Report report = pressAndReadReport(dialog, "showCertificate");
    EXPECT_TRUE(report.shown);
    EXPECT_EQ(report.text, "The certificate wasn't found.");
    EXPECT_TRUE(dialog.isVisible());
}

TEST(PropertiesDialog, ShowButtonsWithoutAReportOpenNoErrorBox) {
    struct Case {
        const char* name;
        dialogs::Shown<dialogs::CertificateView> shown;
    };
    // A view goes to the certificate viewer; an empty result shows nothing.
    for (const Case& c :
         {Case{"view", {dialogs::CertificateView{u"Петрова", {}, {}, {}, {}, true}, {}}}, Case{"nothing", {}}}) {
        SCOPED_TRACE(c.name);
        dialogs::PropertiesRequest request = propertiesRequest(kEnglish, false);
        int calls = 0;
        request.showCertificate = [&] {
            ++calls;
            return c.shown;
        };
        PropertiesDialog dialog(request);
        dialog.show();
        // The window is gone once closed: only its name is kept.
        QString opened;
        withNextModal([&] { press(dialog, "showCertificate"); },
                      [&](QWidget& modal) {
                          // Only the object name is kept, because the window is closed before the
                          // check.
                          opened = modal.objectName();
                          modal.close();
                      });
        // With a view the certificateViewer window came up; with nothing no modal came up and
        // `opened` stays empty.
        EXPECT_EQ(opened, c.shown.view ? QStringLiteral("certificateViewer") : QString());
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(dialog.isVisible());
    }
    // No function given: the press does nothing.
    PropertiesDialog dialog(propertiesRequest(kEnglish, true));
    dialog.show();
    EXPECT_FALSE(withNextModal([&] { press(dialog, "showCertificate"); }, [](QWidget& modal) { modal.close(); }));
    EXPECT_FALSE(withNextModal([&] { press(dialog, "showTimestamp"); }, [](QWidget& modal) { modal.close(); }));
}

TEST(PropertiesDialog, ShowTimestampOpensTheViewerOverTheDialog) {
    dialogs::PropertiesRequest request = propertiesRequest(kRussian, true);
    request.showTimestamp = [] { return dialogs::Shown<dialogs::TimestampView>{timestampView(true), {}}; };
    PropertiesDialog dialog(request);
    dialog.show();
    // The time-stamp viewer opens as a modal child of the properties dialog, titled in the
    // request's language.
    const bool shown = withNextModal([&] { press(dialog, "showTimestamp"); },
                                     [&](QWidget& viewer) {
                                         EXPECT_EQ(viewer.objectName(), "timestampViewer");
                                         EXPECT_EQ(viewer.parentWidget(), &dialog);
                                         EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Штамп времени"));
                                         press(viewer, "close");
                                     });
    EXPECT_TRUE(shown);
    // Closing the viewer leaves the properties dialog open.
    EXPECT_TRUE(dialog.isVisible());
}

TEST(PropertiesDialog, Screenshots) {
    // Covers both languages, each with and without a time stamp: four screenshots, each checked
    // for fitting texts first.
    for (const std::int32_t language : {kEnglish, kRussian}) {
        for (const bool hasTimestamp : {false, true}) {
            SCOPED_TRACE(std::string(languageTag(language)) + (hasTimestamp ? " time stamp" : ""));
            PropertiesDialog dialog(propertiesRequest(language, hasTimestamp));
            dialog.show();
            expectTextsFit(dialog, languageTag(language));
            saveScreenshot(dialog, screenshotName("signature-properties", language, hasTimestamp ? "-timestamp" : ""));
        }
    }
}

// The time-stamp viewer -----------------------------------------------------

QString cellText(QTextTable& table, int row, int column) {
    // Selects from the cell's first to its last cursor position and returns the selected text.
    // QTextCursor::selectedText gives paragraph breaks as U+2029, so only single-paragraph cells
    // compare equal to plain strings.
    const QTextTableCell cell = table.cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

TEST(TimestampViewer, ShowsEveryFieldAsANameAndAValue) {
    const dialogs::TimestampView view = timestampView(false);
    TimestampViewer viewer(view, kEnglish);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Time stamp"));
    // ASSERT follows the child lookup because `fields` is used below; child only records the
    // failure.
    auto* fields = child<QTextEdit>(viewer, "fields");
    ASSERT_NE(fields, nullptr);
    EXPECT_TRUE(fields->isReadOnly());
    EXPECT_TRUE(fields->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The fields must form a single table, the root frame's only child frame.
    const auto frames = fields->document()->rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    auto* table = qobject_cast<QTextTable*>(frames.front());
    ASSERT_NE(table, nullptr);
    // One row per field in the view's order, a name column and a value column.
    ASSERT_EQ(table->rows(), static_cast<int>(view.fields.size()));
    ASSERT_EQ(table->columns(), 2);
    for (int row = 0; row < table->rows(); ++row) {
        const dialogs::Field& field = view.fields[static_cast<std::size_t>(row)];
        EXPECT_EQ(cellText(*table, row, 0).toStdU16String(), field.name);
        EXPECT_EQ(cellText(*table, row, 1).toStdU16String(), field.value);
    }
}

TEST(TimestampViewer, NoFieldsGiveAnEmptyView) {
    TimestampViewer viewer(dialogs::TimestampView{}, kRussian);
    // With no fields the document is empty, and without a certificate the button is disabled.
    EXPECT_TRUE(child<QTextEdit>(viewer, "fields")->document()->isEmpty());
    EXPECT_FALSE(viewer.tsaCertificateButton()->isEnabled());
}

TEST(TimestampViewer, TheTsaCertificateButtonNeedsACertificate) {
    for (const bool withCertificate : {false, true}) {
        SCOPED_TRACE(withCertificate ? "certificate" : "none");
        TimestampViewer viewer(timestampView(withCertificate), kRussian);
        viewer.show();
        EXPECT_EQ(viewer.tsaCertificateButton()->isEnabled(), withCertificate);
        EXPECT_EQ(viewer.tsaCertificateButton()->text(), QStringLiteral("Сертификат службы..."));
        // With a certificate the button opens the certificate viewer over
        // this one; without, it does nothing.
        const bool opened = withNextModal([&] { viewer.tsaCertificateButton()->click(); },
                                          [](QWidget& shown) {
                                              EXPECT_EQ(shown.objectName(), "certificateViewer");
                                              shown.close();
                                          });
        // The press opens the certificate viewer only when the view carries a TSA certificate.
        EXPECT_EQ(opened, withCertificate);
        EXPECT_TRUE(viewer.isVisible());
        // The close button hides the viewer.
        viewer.closeButton()->click();
        EXPECT_FALSE(viewer.isVisible());
    }
}

TEST(TimestampViewer, Screenshots) {
    for (const std::int32_t language : {kEnglish, kRussian}) {
        SCOPED_TRACE(languageTag(language));
        TimestampViewer viewer(timestampView(true), language);
        viewer.show();
        // Handles pending events first, so that the grab shows the laid-out window.
        QCoreApplication::processEvents();
        saveScreenshot(viewer, screenshotName("timestamp-viewer", language));
    }
}

// The error box -------------------------------------------------------------

TEST(ErrorBox, ReportsTheCodeInTheRequestsLanguage) {
    struct Case {
        std::int32_t language;
        dialogs::ErrorReport error;
        std::u16string expected;
    };
    // Code 117 is checked in both languages. Code 133 with system code 0x1234 adds the separator,
    // "[0x1234]" and the system's text after the message.
    const Case cases[] = {
        {kEnglish, {117, 0}, u"The certificate wasn't found."},
        {kRussian, {117, 0}, u"Сертификат не найден."},
        {kRussian,
         {133, 0x1234},
         u"Внутренния ошибка при межпроцессном взаимодействии.\n\n---\n[0x1234]\n" + Zarvena::systemErrorText(0x1234)},
    };
    for (const Case& c : cases) {
        // Each case is traced by its message code and language.
        SCOPED_TRACE(std::to_string(c.error.messageCode) + " " + languageTag(c.language));
        QWidget parent;
        // The box must open over the parent passed in, as a modal run that pressing OK ends.
        const bool shown = withNextModal([&] { showErrorReport(c.error, c.language, &parent); },
                                         [&](QWidget& modal) {
                                             auto* box = qobject_cast<QMessageBox*>(&modal);
                                             ASSERT_NE(box, nullptr);
                                             EXPECT_EQ(box->objectName(), "errorReport");
                                             EXPECT_EQ(box->parentWidget(), &parent);
                                             EXPECT_EQ(box->text().toStdU16String(), c.expected);
                                             // The error text is shown as plain text, not rich
                                             // text.
                                             EXPECT_EQ(box->textFormat(), Qt::PlainText);
                                             EXPECT_EQ(box->windowTitle(), "Zarvena PDF");
                                             EXPECT_EQ(box->icon(), QMessageBox::Critical);
                                             press(*box, "ok");
                                         });
        EXPECT_TRUE(shown);
    }
}

TEST(ErrorBox, Screenshots) {
    for (const std::int32_t language : {kEnglish, kRussian}) {
        SCOPED_TRACE(languageTag(language));
        withNextModal(
            [&] {
                // With a null parent the box opens as its own window. OK is pressed in the second
                // lambda so the loop can go on to the next language.
                showErrorReport({131, 0x80090008}, language, nullptr);
            },
            [&](QWidget& box) {
                saveScreenshot(box, screenshotName("error-report", language));
                press(box, "ok");
            });
    }
}

}  // namespace
}  // namespace zv::ui
