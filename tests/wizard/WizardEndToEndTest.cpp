// The wizard on the real road, offscreen: its pages driven as a user
// would, the batch engine over the PDF host of this process with the real
// plug-in and core, the test PKI's certificate in the store and its
// time-stamp service.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pki/certificates/CertStore.h"
#include "pki/openssl/GostEngine.h"
#include "support/FileBytes.h"
#include "support/PdfBuilder.h"
#include "support/QtApplicationEnvironment.h"
#include "support/ScratchDir.h"
#include "support/ShellCommand.h"
#include "support/TestPki.h"
#include "wizard/BatchJob.h"
#include "wizard/PageView.h"
#include "wizard/ProgressLogic.h"
#include "wizard/StoreCertificateDialog.h"
#include "wizard/WizardFrame.h"
#include "wizard/WizardModel.h"
#include "wizard/WizardSettings.h"

namespace zv::wizard {
namespace {

namespace fs = std::filesystem;

// A small PDF of `pages` pages with a line of text on each; `ballast`
// bytes in an unused stream make it slow to hash.
std::string documentBytes(int pages, std::size_t ballast = 0) {
    testsupport::PdfBuilder pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        const std::string text = "BT /F1 24 Tf 72 720 Td (Page " + std::to_string(i + 1) + ") Tj ET";
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(5 + 2 * i) +
                " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        pdf.add("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    if (ballast > 0)
        pdf.add("<< /Length " + std::to_string(ballast) + " >>\nstream\n" + std::string(ballast, '%') + "\nendstream");
    return pdf.finish();
}

// Runs `act` on the first visible top-level window of type T once `open`
// has brought it up (open returns after the window closed).
template <typename T>
void whenShown(const std::function<void(T&)>& act, const std::function<void()>& open) {
    bool acted = false;
    std::function<void()> look;
    look = [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = dynamic_cast<T*>(widget); window != nullptr && window->isVisible()) {
                acted = true;
                act(*window);
                return;
            }
        }
        QTimer::singleShot(20, look);
    };
    QTimer::singleShot(0, look);
    open();
    EXPECT_TRUE(acted);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QTest::qWait(20);
    }
    return true;
}

class WizardEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestPki::available());
        ::setenv("OPENSSL_CONF", TestPki::opensslConf().c_str(), 1);
        ::setenv("ZVPDF_STORE", (scratch_ / "store").c_str(), 1);
        ::setenv("ZVPDF_USER_HIVE", (scratch_ / "user.db").c_str(), 1);
        ::setenv("ZVPDF_MACHINE_HIVE", (scratch_ / "machine.db").c_str(), 1);
        ::setenv("ZVPDF_INSTALL_DIR", ZV_INSTALL_DIR, 1);
        ::setenv("XDG_STATE_HOME", (scratch_ / "state").c_str(), 1);
        pki::gostEngine();
        auto my = pki::CertStore::openSystem("My", pki::StoreAccess::ReadWrite);
        my.add(bytes("ee-2012-256.cer"), "file:" + fs::absolute(TestPki::path("ee-2012-256.key.pem")).string());
        pki::CertStore::openSystem("Root", pki::StoreAccess::ReadWrite).add(bytes("root.cer"), std::nullopt);
        pki::CertStore::openSystem("CA", pki::StoreAccess::ReadWrite).add(bytes("ca.cer"), std::nullopt);
    }

    static std::vector<std::uint8_t> bytes(const std::string& name) {
        const std::string s = TestPki::read(name);
        return {s.begin(), s.end()};
    }

    // doc01.pdf ... ; the document numbered `heavy` carries 32 MB of ballast.
    fs::path folderOfDocuments(const std::string& name, int count, int heavy = 0) {
        const fs::path folder = scratch_ / name;
        fs::create_directories(folder);
        for (int i = 1; i <= count; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "doc%02d.pdf", i);
            testsupport::writeFile(folder / file, documentBytes(1 + i % 2, i == heavy ? 32u << 20 : 0));
        }
        return folder;
    }

    // A wizard as the program builds it, its settings from the hive.
    void open() {
        model_ = std::make_unique<WizardModel>();
        loadSettings(*model_);
        opened_.clear();
        frame_ = std::make_unique<WizardFrame>(*model_, makeEngineJob(),
                                               [this](const std::u16string& path) { opened_.push_back(path); });
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    }

    template <typename T>
    T* on(PageId page, const char* name) {
        T* found = frame_->view(page).findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* button(const char* name) { return frame_->findChild<QPushButton*>(QLatin1String(name)); }
    void next() {
        QPushButton* next = button("nextButton");
        ASSERT_TRUE(next->isEnabled()) << "Next is disabled on page " << static_cast<int>(frame_->flow().current());
        QTest::mouseClick(next, Qt::LeftButton);
    }
    void type(QLineEdit* edit, const fs::path& path) { type(edit, QString::fromStdString(path.string())); }
    void type(QLineEdit* edit, const QString& text) {
        // Typed Cyrillic has no key codes in QTest: the text arrives as an edit would bring it.
        edit->setText(text);
        Q_EMIT edit->textEdited(text);
    }
    void check(QAbstractButton* box, bool on) {
        if (box->isChecked() != on) box->click();
        ASSERT_EQ(box->isChecked(), on);
    }
    void shot(const std::string& name) {
        fs::create_directories(ZV_SCREENSHOT_DIR);
        frame_->grab().save(QString::fromStdString((fs::path(ZV_SCREENSHOT_DIR) / name).string()));
    }

    ProgressLogic& progress() { return dynamic_cast<ProgressLogic&>(frame_->view(PageId::Progress).logic()); }
    // Waits for the batch's end, then moves to the result page.
    void finishBatch() {
        ASSERT_TRUE(waitUntil([this] { return progress().batchEnded(); }, std::chrono::seconds(600)));
        next();
        ASSERT_EQ(frame_->flow().current(), PageId::Finish);
    }
    std::string summary() { return on<QPlainTextEdit>(PageId::Finish, "summary")->toPlainText().toStdString(); }

    // Pages 1 to 3 in the given mode, with the given folders.
    void walkToFolders(Mode mode, const fs::path& input, const fs::path& output) {
        next();  // the welcome page
        check(on<QRadioButton>(PageId::SignOrVerify, mode == Mode::Sign ? "signChoice" : "verifyChoice"), true);
        next();
        type(on<QLineEdit>(PageId::Folders, "inputFolder"), input);
        if (mode == Mode::Sign) type(on<QLineEdit>(PageId::Folders, "outputFolder"), output);
        next();
    }
    void chooseStoreCertificate(PageId page) {
        whenShown<StoreCertificateDialog>(
            [](StoreCertificateDialog& dialog) {
                QTreeWidget* list = dialog.listView();
                ASSERT_EQ(list->topLevelItemCount(), 1);
                list->setCurrentItem(list->topLevelItem(0));
                QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            },
            [&] { QTest::mouseClick(on<QPushButton>(page, "chooseFromStore"), Qt::LeftButton); });
        EXPECT_EQ(model_->settings.Cert, bytes("ee-2012-256.cer"));
    }
    // Pages 4 to 7 of a signing: the store's certificate, CAdES-T against
    // the local service, the statutory stamp with the demo logo.
    void signingChoices() {
        ASSERT_EQ(frame_->flow().current(), PageId::Certificate);
        chooseStoreCertificate(PageId::Certificate);
        next();
        check(on<QCheckBox>(PageId::Format, "timestamp"), true);
        type(on<QLineEdit>(PageId::Format, "tspAddress"), QString::fromStdString(TestPki::url("ZV_TSA_URL")));
        check(on<QRadioButton>(PageId::Format, "ordinary"), true);
        next();
        check(on<QRadioButton>(PageId::Appearance, "appearanceStatutory"), true);
        type(on<QLineEdit>(PageId::Appearance, "logoPath"), QString::fromUtf8(ZV_DEMO_LOGO));
        next();
        type(on<QComboBox>(PageId::Reason, "reason")->lineEdit(), QStringLiteral("Я подписал этот документ"));
        EXPECT_EQ(button("nextButton")->text(), QStringLiteral("Запуск"));
    }

    testsupport::ScratchDir scratch_{"zvwizard"};
    std::unique_ptr<WizardModel> model_;
    std::unique_ptr<WizardFrame> frame_;
    std::vector<std::u16string> opened_;
};

// A folder signed from the wizard, then the signed folder verified by it,
// each document against the chosen signer and its time stamp.
TEST_F(WizardEndToEnd, SignsAFolderAndVerifiesWhatItSigned) {
    const fs::path input = folderOfDocuments("in", 4);
    const fs::path output = scratch_ / "signed";
    open();
    walkToFolders(Mode::Sign, input, output);
    signingChoices();
    next();  // "Запуск"
    ASSERT_EQ(frame_->flow().current(), PageId::Progress);
    finishBatch();
    shot("wizard-e2e-finish-sign.png");
    EXPECT_EQ(summary(), "Всего документов PDF: 4\nПодписано: 4\nНе подписано: 0");
    for (const DocumentRow& row : progress().rows()) EXPECT_EQ(row.result, u"Успех");
    QTest::mouseClick(on<QPushButton>(PageId::Finish, "openSigned"), Qt::LeftButton);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_TRUE(fs::equivalent(fs::path(opened_[0]), output)) << fs::path(opened_[0]);
    QTest::mouseClick(button("finishButton"), Qt::LeftButton);

    // Every output is a signed copy; one stamped page for the eye.
    int outputs = 0;
    for (const auto& entry : fs::directory_iterator(output)) {
        ++outputs;
        const std::string bytes = testsupport::readFile(entry.path());
        EXPECT_NE(bytes.find("/ByteRange"), std::string::npos) << entry.path();
        const std::string source = testsupport::readFile(input / entry.path().filename());
        EXPECT_EQ(bytes.compare(0, source.size(), source), 0) << "the source bytes changed in " << entry.path();
    }
    EXPECT_EQ(outputs, 4);
    const testsupport::CommandResult render =
        testsupport::run("pdftoppm -r 60 -png -singlefile " + testsupport::sh(output / "doc01.pdf") + " " +
                         testsupport::sh(fs::path(ZV_SCREENSHOT_DIR) / "wizard-e2e-stamped-page"));
    EXPECT_EQ(render.exitCode, 0) << render.output;

    // The run saved its choices: the next wizard starts from them.
    frame_.reset();
    open();
    EXPECT_EQ(model_->settings.Cert, bytes("ee-2012-256.cer"));
    EXPECT_EQ(model_->settings.CadesType, 5);
    EXPECT_EQ(model_->settings.AppearanceType, 4);
    EXPECT_TRUE(model_->pin.empty());

    // Verification of the signed folder: the chosen signer, with a time stamp.
    walkToFolders(Mode::Verify, output, {});
    ASSERT_EQ(frame_->flow().current(), PageId::Requirements);
    check(on<QCheckBox>(PageId::Requirements, "specificSigner"), true);
    check(on<QCheckBox>(PageId::Requirements, "checkTimestamp"), true);
    EXPECT_EQ(button("nextButton")->text(), QStringLiteral("Запуск"));
    next();
    finishBatch();
    shot("wizard-e2e-finish-verify.png");
    EXPECT_EQ(summary(), "Всего документов PDF: 4\nУспешно проверено: 4\nНе проверено: 0");
    QTest::mouseClick(on<QPushButton>(PageId::Finish, "openLog"), Qt::LeftButton);
    ASSERT_EQ(opened_.size(), 1u);
    const fs::path log(opened_[0]);
    EXPECT_TRUE(fs::is_regular_file(log)) << log;
    // The default log folder is the console tool's, private to the user.
    EXPECT_EQ(log.parent_path(), scratch_.path() / "state" / "zarvena" / "logs");
    EXPECT_EQ(fs::status(log.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// A stop confirmed while the third of ten documents is signed: the batch
// ends after the engine has finished or rolled back that document, and
// the result page tells the stop and the counts.
TEST_F(WizardEndToEnd, StopConfirmedDuringTheThirdDocument) {
    // The third takes long enough to be still in hand when the stop comes.
    const fs::path input = folderOfDocuments("ten", 10, 3);
    const fs::path output = scratch_ / "signed";
    open();
    walkToFolders(Mode::Sign, input, output);
    signingChoices();
    next();
    ASSERT_TRUE(waitUntil([this] { return progress().rows().size() >= 3 || progress().batchEnded(); },
                          std::chrono::seconds(600)));
    ASSERT_FALSE(progress().batchEnded()) << QString::fromStdU16String(progress().status()).toStdString();
    std::vector<DocumentRow> atStop;
    whenShown<QMessageBox>(
        [&](QMessageBox& box) {
            EXPECT_EQ(box.text(), QStringLiteral("Остановить обработку документов?"));
            QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("yes")), Qt::LeftButton);
        },
        [&] { QTest::mouseClick(button("cancelButton"), Qt::LeftButton); });
    atStop = progress().rows();
    shot("wizard-e2e-stopping.png");
    ASSERT_EQ(atStop.size(), 3u) << "the stop came while the third document was in hand";
    EXPECT_EQ(atStop[2].result, u"Прерывание...");

    finishBatch();
    shot("wizard-e2e-finish-stopped.png");
    EXPECT_EQ(model_->runResult, kRunCancelled);
    const std::vector<DocumentRow>& rows = progress().rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.back().name, u"Действие было отменено пользователем");
    EXPECT_EQ(rows.size(), 4u) << "no document after the third";
    EXPECT_NE(rows[2].result, u"Прерывание...") << "the third row ends with its outcome";
    int signedCount = 0;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) signedCount += rows[i].result == u"Успех";
    EXPECT_EQ(summary(), "Действие было отменено пользователем\n\nВсего документов PDF: 10\nПодписано: " +
                             std::to_string(signedCount) + "\nНе подписано: " + std::to_string(10 - signedCount));
    int outputs = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(output)) ++outputs;
    EXPECT_EQ(outputs, signedCount) << "only complete documents stay in the output folder";
}

}  // namespace
}  // namespace zv::wizard
