// The rules of pages 1-4 and of the additional settings, without windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RecordingSink.h"
#include "support/ScratchDir.h"
#include "wizard/AdditionalSettings.h"
#include "wizard/CertificatePage.h"
#include "wizard/FolderCheck.h"
#include "wizard/FoldersPage.h"
#include "wizard/SignOrVerifyPage.h"
#include "wizard/WelcomePage.h"
#include "wizard/WizardModel.h"
#include "zvlib/TextCodec.h"

namespace zv::wizard {
namespace {

namespace fs = std::filesystem;
using test::RecordingSink;

// Converts a path to the UTF-16 text the wizard logic takes, through the path's narrow string and
// the library's UTF-8 decoder, so scratch paths compare equal to the folders the logic reports.
std::u16string text(const fs::path& path) { return Zarvena::text::utf8ToUtf16(path.string()); }

// Builds the single error message expected when a folder cannot be created; the folder is appended
// as given, so callers pass the trimmed text the check reports.
Message cannotCreate(const std::u16string& folder) {
    return {Message::Icon::Error, u"Не удалось создать указанную директорию: " + folder};
}

// The same script runs for both stored values. The box starts from the model's flag, and turning
// it leaves the model unchanged until next() is called, so leaving the page any other way keeps
// the stored flag.
TEST(WelcomeLogic, ShowsTheStoredFlagAndStoresTheBoxOnNext) {
    for (const bool stored : {false, true}) {
        WizardModel model;
        RecordingSink sink;
        model.hideStartPage = stored;
        WelcomeLogic logic(model, sink);
        logic.create();
        // The welcome page is the cover page and offers Next alone, with no Back.
        EXPECT_TRUE(logic.isCover());
        EXPECT_EQ(logic.buttons(), NextButton);
        EXPECT_EQ(logic.hideNextTime(), stored);
        logic.setHideNextTime(!stored);
        EXPECT_EQ(model.hideStartPage, stored) << "kept until Next";
        EXPECT_TRUE(logic.next());
        EXPECT_EQ(model.hideStartPage, !stored);
    }
}

// Before create() no choice exists, so only Back is offered. After create(), signing is
// preselected and Next appears, with fixed title and subtitle.
TEST(SignOrVerifyLogic, StartsOnSigningAndStoresTheChoiceBothWays) {
    WizardModel model;
    RecordingSink sink;
    SignOrVerifyLogic logic(model, sink);
    EXPECT_EQ(logic.buttons(), BackButton) << "nothing chosen before creation";
    logic.create();
    EXPECT_EQ(logic.choice(), Mode::Sign);
    EXPECT_EQ(logic.buttons(), BackButton | NextButton);
    EXPECT_EQ(logic.title(), u"Выбор действия с пакетом документов");
    EXPECT_EQ(logic.subtitle(), u"Укажите, какое действие с пакетом документов требуется выполнить");

    logic.choose(Mode::Verify);
    EXPECT_TRUE(logic.next());
    EXPECT_EQ(model.mode, Mode::Verify);
    // Verify was already stored by next(); choosing Sign and then calling back() shows that back()
    // also writes the current choice to the model.
    logic.choose(Mode::Sign);
    logic.back();
    EXPECT_EQ(model.mode, Mode::Sign);
}

// Each row gives a folder text, whether checkFolder passes, and which folder it reports, if any.
// Empty or blank text passes silently, an existing folder passes, and a missing nested path is
// trimmed and created. A path under a regular file, the regular file itself, or a path under a
// system file fails with exactly one message naming the trimmed folder.
TEST(FolderCheck, TrimsCreatesAndReportsWhatCannotBeMade) {
    testsupport::ScratchDir scratch("zvwizard-folders");
    scratch.write("file", "x");
    // None of these three levels exists yet, so passing this row shows that the parents are
    // created as well.
    const fs::path nested = scratch / "a" / "b" / "c";
    // The parent of this path is a regular file, so no directory can be made here.
    const fs::path underFile = scratch / "file" / "sub";
    struct Row {
        std::u16string folder;
        bool passes;
        std::u16string reported;  // empty: no message
    } rows[] = {
        {u"", true, {}},
        {u"   ", true, {}},
        {u"/", true, {}},
        {text(scratch.path()), true, {}},
        {u"  " + text(nested) + u" ", true, {}},
        {u" " + text(underFile) + u"  ", false, text(underFile)},
        {text(scratch / "file"), false, text(scratch / "file")},
        {u"/etc/hostname/x", false, u"/etc/hostname/x"},
    };
    // A fresh sink for each row keeps each row's messages apart. On failure the folder is printed
    // in UTF-8 to identify the row.
    for (const Row& row : rows) {
        RecordingSink sink;
        EXPECT_EQ(checkFolder(row.folder, sink), row.passes) << Zarvena::text::utf16ToUtf8(row.folder);
        if (row.reported.empty())
            EXPECT_TRUE(sink.shown.empty());
        else
            EXPECT_EQ(sink.shown, std::vector<Message>{cannotCreate(row.reported)});
    }
    EXPECT_TRUE(fs::is_directory(nested)) << "made with its parents";
}

// One model, sink and page logic are shared by all rows of a test. page() sets the mode and then
// runs create() and activate() again on the same logic object, so each row starts from the page as
// it looks on entry in that mode.
class FoldersLogicTest : public ::testing::Test {
protected:
    FoldersLogic& page(Mode mode) {
        model.mode = mode;
        logic.create();
        logic.activate();
        return logic;
    }

    WizardModel model;
    RecordingSink sink;
    FoldersLogic logic{model, sink};
};

// When signing, Next needs both folders non-blank, and a whitespace-only output counts as blank.
// When verifying, only the input matters, so an output with a blank input still leaves Back alone.
TEST_F(FoldersLogicTest, NextWaitsForTheFoldersTheModeNeeds) {
    struct Row {
        Mode mode;
        std::u16string input, output;
        unsigned buttons;
    } rows[] = {
        {Mode::Sign, u"", u"", BackButton},
        {Mode::Sign, u"/in", u"", BackButton},
        {Mode::Sign, u"", u"/out", BackButton},
        {Mode::Sign, u"/in", u"  ", BackButton},
        {Mode::Sign, u"/in", u"/out", BackButton | NextButton},
        {Mode::Verify, u"", u"", BackButton},
        {Mode::Verify, u"/in", u"", BackButton | NextButton},
        {Mode::Verify, u"  ", u"/out", BackButton},
    };
    for (const Row& row : rows) {
        page(row.mode);
        logic.setInput(row.input);
        logic.setOutput(row.output);
        EXPECT_EQ(logic.buttons(), row.buttons) << Zarvena::text::utf16ToUtf8(row.input + u" | " + row.output);
    }
}

// Entering the page loads the folders stored for the current mode. Signing shows the output row
// and fills both fields; verifying hides the output row and fills only the input. Title and
// subtitle are the same for both modes.
TEST_F(FoldersLogicTest, RowsAndLabelFollowTheMode) {
    model.settings.DirInForSign = u"/sign/in";
    model.settings.DirTrueForSign = u"/sign/out";
    model.settings.DirInForVerify = u"/verify/in";
    page(Mode::Sign);
    EXPECT_EQ(logic.inputLabel(), u"Директория с документами на подпись:");
    EXPECT_TRUE(logic.outputShown());
    EXPECT_EQ(logic.input(), u"/sign/in");
    EXPECT_EQ(logic.output(), u"/sign/out");
    page(Mode::Verify);
    EXPECT_EQ(logic.inputLabel(), u"Директория с документами для проверки подписи:");
    EXPECT_FALSE(logic.outputShown());
    EXPECT_EQ(logic.input(), u"/verify/in");
    EXPECT_EQ(logic.title(), u"Выбор директорий");
    EXPECT_EQ(logic.subtitle(), u"Укажите директории для работы с пакетом документов");
}

// back() writes the page's folders and additional values, trimmed, only into the current mode's
// settings, and shows no message although none of these folders exist. The verify input set
// beforehand survives the signing round, and the sign input survives the verify round.
TEST_F(FoldersLogicTest, BackSavesTheModesFoldersTrimmedAndLeavesTheOtherMode) {
    model.settings.DirInForVerify = u"/verify/in";
    page(Mode::Sign);
    logic.setInput(u"  /sign/in ");
    logic.setOutput(u" /sign/out");
    // additional() gives the values the dialog would open with. takeAdditional() hands edited
    // values back to the page, and they reach the model with back().
    AdditionalValues values = logic.additional();
    values.error = u" /sign/failed ";
    values.log = u"/logs ";
    values.ignoreErrors = true;
    logic.takeAdditional(values);
    logic.back();
    EXPECT_EQ(model.settings.DirInForSign, u"/sign/in");
    EXPECT_EQ(model.settings.DirTrueForSign, u"/sign/out");
    EXPECT_EQ(model.settings.DirFalseForSign, u"/sign/failed");
    EXPECT_EQ(model.settings.DirLog, u"/logs");
    EXPECT_EQ(model.settings.IgnoreErrors, 1);
    EXPECT_EQ(model.settings.DirInForVerify, u"/verify/in");
    EXPECT_TRUE(sink.shown.empty());

    page(Mode::Verify);
    logic.setInput(u" /verify/other ");
    // The log folder is shared by both modes: the one saved, trimmed, while signing comes back
    // when verifying.
    values = logic.additional();
    EXPECT_EQ(values.log, u"/logs");
    values.success = u" /verify/good ";
    values.error = u"/verify/bad";
    logic.takeAdditional(values);
    logic.back();
    EXPECT_EQ(model.settings.DirInForVerify, u"/verify/other");
    EXPECT_EQ(model.settings.DirTrueForVerify, u"/verify/good");
    EXPECT_EQ(model.settings.DirFalseForVerify, u"/verify/bad");
    EXPECT_EQ(model.settings.DirInForSign, u"/sign/in");
}

// next() creates the input folder, and the output folder only when signing, then refuses an input
// folder that holds no documents.
TEST_F(FoldersLogicTest, NextMakesTheFoldersAndWantsDocuments) {
    testsupport::ScratchDir scratch("zvwizard-next");
    scratch.write("file", "x");
    fs::create_directories(scratch / "full");
    scratch.write("full/one.pdf", "%PDF-1.7");
    const std::u16string full = text(scratch / "full");
    const std::u16string missing = text(scratch / "new" / "in");
    const std::u16string blocked = text(scratch / "file" / "x");
    const std::u16string out = text(scratch / "made" / "out");
    // The message expected when the input folder exists, or has just been made, but is empty.
    const Message empty{Message::Icon::Error, u"Директория с файлами для обработки пуста: " + missing};
    // Rows run in order against one scratch tree. The first row creates the missing input, and the
    // second finds it already present but still empty, so both report emptiness. A blocked input
    // fails before any emptiness check. Verify rows ignore the output folder even when it lies
    // under a file.
    struct Row {
        const char* what;
        Mode mode;
        std::u16string input, output;
        bool next;
        std::vector<Message> shown;
    } rows[] = {
        {"missing input made, then empty", Mode::Sign, missing, out, false, {empty}},
        {"missing input made, then empty", Mode::Verify, u" " + missing + u" ", {}, false, {empty}},
        {"input under a file", Mode::Sign, blocked, out, false, {cannotCreate(blocked)}},
        {"input under a file", Mode::Verify, blocked, {}, false, {cannotCreate(blocked)}},
        {"output under a file", Mode::Sign, full, blocked, false, {cannotCreate(blocked)}},
        {"output made", Mode::Sign, full, out, true, {}},
        {"no output needed", Mode::Verify, full, blocked, true, {}},
    };
    for (const Row& row : rows) {
        sink.shown.clear();
        page(row.mode);
        logic.setInput(row.input);
        logic.setOutput(row.output);
        EXPECT_EQ(logic.next(), row.next) << row.what;
        EXPECT_EQ(sink.shown, row.shown) << row.what;
    }
    EXPECT_TRUE(fs::is_directory(scratch / "new" / "in"));
    EXPECT_TRUE(fs::is_directory(scratch / "made" / "out"));
    EXPECT_EQ(model.settings.DirInForVerify, full) << "saved before the checks";
}

// The error folder's label and whether a success folder is offered follow the mode. The box shows
// checked for any nonzero stored flag. Only the current mode's flag changes when the box is
// turned: on writes 1, off writes 0. In the row with 7 stored for both modes, signing with the box
// off gives sign 0 and verify 7.
TEST_F(FoldersLogicTest, AdditionalSettingsFollowTheMode) {
    struct Row {
        Mode mode;
        std::u16string errorLabel;
        bool successShown;
        std::int32_t stored;
        bool overwrite;
        std::int32_t sign, verify;  // the flags after the box was turned
    } rows[] = {
        {Mode::Sign, u"Директория для документов, которые не удалось подписать:", false, 0, true, 1, 0},
        {Mode::Verify, u"Директория с документами, подпись которых проверить не удалось:", true, 0, true, 0, 1},
        {Mode::Sign, u"Директория для документов, которые не удалось подписать:", false, 7, false, 0, 7},
        {Mode::Verify, u"Директория с документами, подпись которых проверить не удалось:", true, 7, false, 7, 0},
    };
    for (const Row& row : rows) {
        model.settings.RewriteFileOnSign = row.stored;
        model.settings.RewriteFileOnVerify = row.stored;
        page(row.mode);
        AdditionalSettings settings(row.mode, logic.additional(), sink);
        EXPECT_EQ(settings.errorLabel(), row.errorLabel);
        EXPECT_EQ(settings.successShown(), row.successShown);
        EXPECT_EQ(settings.values().overwrite, row.stored != 0);
        AdditionalValues read = settings.values();
        read.overwrite = row.overwrite;
        EXPECT_TRUE(settings.accept(read));
        logic.takeAdditional(settings.values());
        EXPECT_EQ(model.settings.RewriteFileOnSign, row.sign);
        EXPECT_EQ(model.settings.RewriteFileOnVerify, row.verify);
    }
    // A value other than 1 stays while the box is not turned.
    model.settings.RewriteFileOnSign = 7;
    page(Mode::Sign);
    logic.takeAdditional(logic.additional());
    EXPECT_EQ(model.settings.RewriteFileOnSign, 7);
}

// When OK fails, the dialog keeps the values it read instead of reverting them, so the page still
// takes the edited folders and both boxes. The same dialog then fails on a success folder under a
// file, which is checked when verifying. A signing dialog accepts those same values with no
// message.
TEST_F(FoldersLogicTest, RejectedOkKeepsWhatItReadAndChecksEveryFolderOfTheMode) {
    testsupport::ScratchDir scratch("zvwizard-extra");
    scratch.write("file", "x");
    const std::u16string blocked = text(scratch / "file" / "errors");
    model.settings.DirFalseForVerify = u"/old/errors";
    page(Mode::Verify);
    AdditionalSettings settings(Mode::Verify, logic.additional(), sink);
    // The fields are, in order: log, error, success, ignore errors and overwrite. The error folder
    // has a leading space, yet the message below names it trimmed.
    AdditionalValues read{text(scratch / "log"), u" " + blocked, text(scratch / "good"), true, true};
    EXPECT_FALSE(settings.accept(read));
    EXPECT_EQ(sink.shown, std::vector<Message>{cannotCreate(blocked)});
    EXPECT_EQ(settings.values(), read);
    // Cancelled afterwards: the page still takes what OK read.
    logic.takeAdditional(settings.values());
    logic.back();
    // values() still holds the untrimmed text, so the trimming happens when back() stores it.
    EXPECT_EQ(model.settings.DirFalseForVerify, blocked);
    EXPECT_EQ(model.settings.DirTrueForVerify, text(scratch / "good"));
    EXPECT_EQ(model.settings.IgnoreErrors, 1);
    EXPECT_EQ(model.settings.RewriteFileOnVerify, 1);

    sink.shown.clear();
    read.error = text(scratch / "errors");
    read.success = text(scratch / "file" / "good");
    EXPECT_FALSE(settings.accept(read)) << "the success folder is checked when verifying";
    EXPECT_EQ(sink.shown, std::vector<Message>{cannotCreate(read.success)});

    sink.shown.clear();
    AdditionalSettings signing(Mode::Sign, logic.additional(), sink);
    read.success = text(scratch / "file" / "good");
    EXPECT_TRUE(signing.accept(read)) << "signing has no success folder";
    EXPECT_TRUE(sink.shown.empty());
}

// Before a certificate is set, only Back is offered and the display shows a placeholder subject
// with viewing disabled. Title and subtitle follow the model's mode when read, so changing the
// mode after create() changes them at once.
TEST(CertificatePageLogic, NextNeedsACertificateAndTakesThePinFromItsSource) {
    WizardModel model;
    RecordingSink sink;
    CertificatePageLogic logic(model, sink);
    logic.create();
    EXPECT_EQ(logic.buttons(), BackButton);
    EXPECT_EQ(logic.display().subject, u"Нет данных");
    EXPECT_FALSE(logic.display().canShow);
    EXPECT_EQ(logic.title(), u"Выбор сертификата подписи");
    EXPECT_EQ(logic.subtitle(),
              u"Укажите сертификат, на котором будет создана подпись. Сертификат должен иметь ссылку на закрытый ключ");
    model.mode = Mode::Verify;
    EXPECT_EQ(logic.title(), u"Выбор сертификата для проверки подписи");
    EXPECT_EQ(logic.subtitle(),
              u"Укажите сертификат лица, ЭП которого следует проверить. Также можно задать проверку всех ЭЦП в "
              u"выбранных документах.");

    logic.setCertificate({0x30, 0x03, 0x02, 0x01, 0x01});
    EXPECT_EQ(logic.buttons(), BackButton) << "bytes that are no certificate";

    std::u16string typed = u"1234";
    // The source captures `typed` by reference, so the PIN is read when next() runs. It replaces
    // whatever PIN the model held.
    logic.setPinSource([&] { return typed; });
    model.pin = u"old";
    EXPECT_TRUE(logic.next());
    EXPECT_EQ(model.pin, u"1234");
}

}  // namespace
}  // namespace zv::wizard
