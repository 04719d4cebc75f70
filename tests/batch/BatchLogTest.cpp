// The batch log file: where it goes, its name, its lines.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <regex>

#include "BatchTestSupport.h"
#include "batch/BatchError.h"
#include "batch/BatchLog.h"
#include "zvlib/TextCodec.h"

using namespace batchtest;
using zv::batch::BatchLog;

namespace {

// u turns UTF-8 into the UTF-16 text the log takes and gives back, and utf8 turns it back so that
// results can be compared as std::filesystem paths.
std::u16string u(const std::string& s) { return Zarvena::text::utf8ToUtf16(s); }
std::string utf8(const std::u16string& s) { return Zarvena::text::utf16ToUtf8(s); }

// Formats a time the way a log's plain name is expected to look: local time, the date and then the
// clock, with hyphens where a clock would use colons, and no extension.
std::string nameAt(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local);
    return text;
}

// Saves one environment variable when built and puts it back when destroyed, or removes it if it
// was unset, so that a test's setenv calls do not reach later tests.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        // The text is copied at once because the pointer from getenv may not stay valid after a
        // later setenv.
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The default folder of the current user, per the base directory rules,
// with XDG_STATE_HOME and HOME pointed into a scratch folder.
class DefaultLogFolder : public ::testing::Test {
protected:
    // Members are built before SetUp runs, so home_ and state_ have already saved the real values
    // that are overwritten here.
    void SetUp() override {
        ::setenv("HOME", (scratch_ / "home").c_str(), 1);
        ::unsetenv("XDG_STATE_HOME");
    }
    // The message the front end shows: the folder and the cause.
    std::string refusal() {
        // Opening with an empty folder makes the log choose the default folder; this helper
        // expects that open to throw, and returns the subject of the error so the caller can
        // search it.
        BatchLog log;
        try {
            log.open(u"");
        } catch (const zv::batch::BatchError& e) {
            // The code must be 0x80070003, the same code
            // FolderThatCannotBeCreatedRaisesPathNotFound expects, and the log must stay closed
            // after the failure.
            EXPECT_EQ(e.code(), 0x80070003u);
            EXPECT_FALSE(log.isOpen());
            return e.subject();
        }
        // Getting here means open succeeded, and the helper counts that as a failure.
        ADD_FAILURE() << "a log was opened in " << utf8(log.fullPath());
        return {};
    }

    Scratch scratch_;
    EnvGuard home_{"HOME"};
    EnvGuard state_{"XDG_STATE_HOME"};
    // Declared after scratch_ so that its initializer can use the scratch path; it is the folder
    // the default must resolve to while XDG_STATE_HOME is unset.
    fs::path logs_ = scratch_ / "home" / ".local" / "state" / "zarvena" / "logs";
};

TEST_F(DefaultLogFolder, IsPrivateUnderTheUsersStateFolder) {
    BatchLog log;
    log.open(u"");
    const fs::path file = utf8(log.fullPath());
    EXPECT_EQ(file.parent_path(), logs_);
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}\.log)")))
        << file;
    // The logs folder, its zarvena parent and .local must each have exactly owner read, write and
    // execute, with no group or other bits.
    for (const fs::path& folder : {logs_, logs_.parent_path(), scratch_ / "home" / ".local"})
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;

    ::setenv("XDG_STATE_HOME", (scratch_ / "state").c_str(), 1);
    // An absolute XDG_STATE_HOME replaces ~/.local/state as the base.
    EXPECT_EQ(BatchLog::defaultFolder(), scratch_ / "state" / "zarvena" / "logs");
    // A relative base directory is not one.
    ::setenv("XDG_STATE_HOME", "state", 1);
    EXPECT_EQ(BatchLog::defaultFolder(), logs_);
}

TEST_F(DefaultLogFolder, ThatIsALinkOrNotPrivateIsRefusedAndNamed) {
    fs::create_directories(logs_.parent_path());
    fs::create_directories(scratch_ / "elsewhere");
    // The logs folder is made a link to a real folder, so that a log written through the link
    // would show up in elsewhere.
    fs::create_directory_symlink(scratch_ / "elsewhere", logs_);
    std::string why = refusal();
    EXPECT_NE(why.find(logs_.string()), std::string::npos) << why;
    EXPECT_TRUE(fs::is_empty(scratch_ / "elsewhere")) << "a log was written through the link";

    fs::remove(logs_);
    fs::create_directory(logs_);
    // Mode 0777 makes the folder writable by group and others.
    fs::permissions(logs_, fs::perms::all);
    why = refusal();
    EXPECT_NE(why.find(logs_.string()), std::string::npos) << why;
    EXPECT_NE(why.find("writable by other users"), std::string::npos) << why;
}

TEST_F(DefaultLogFolder, OwnedByAnotherUserIsRefused) {
    fs::create_directories(logs_);
    // Owner-only mode leaves ownership as the only thing that is wrong.
    fs::permissions(logs_, fs::perms::owner_all);
    // Only root can give a folder away; elsewhere the case cannot be made.
    if (::geteuid() != 0 || ::chown(logs_.c_str(), 4242, 4242) != 0) GTEST_SKIP() << "needs root";
    const std::string why = refusal();
    EXPECT_NE(why.find("owned by another user"), std::string::npos) << why;
}

TEST(BatchLog, FolderWithoutSeparatorAndNonAsciiLinesInUtf8) {
    Scratch scratch;
    BatchLog log;
    // The folder has no trailing separator, and neither level exists yet, so open has to create
    // both.
    log.open(u((scratch / "отчёты" / "май").string()));
    const fs::path file = utf8(log.fullPath());
    EXPECT_EQ(file.parent_path(), scratch / "отчёты" / "май");
    log.writeLine(u"Договор №5 «срочно».pdf");
    log.writeLine(u"[+] Документ подписан.");
    log.close();
    log.writeLine(u"after close");  // a closed log is not written again
    // Lines are stored as UTF-8, each one ending in CR LF.
    EXPECT_EQ(readFile(file), "Договор №5 «срочно».pdf\r\n[+] Документ подписан.\r\n");
}

TEST(BatchLog, RunInTheSameSecondGetsItsOwnFileAndNeverTruncatesAnother) {
    Scratch scratch;
    // Whichever second the log opens in, its plain name is taken.
    const std::time_t now = std::time(nullptr);
    // The plain names for now, now+1 and now+2 are all taken, so whichever of those seconds the
    // log opens in, its name collides.
    for (int s = 0; s < 3; ++s) writeFile(scratch / (nameAt(now + s) + ".log"), "another run's log\r\n");
    BatchLog log;
    // A trailing separator is accepted as well.
    log.open(u(scratch.path().string() + "/"));
    const fs::path file = utf8(log.fullPath());
    // The first free name gets the suffix " (2)".
    EXPECT_TRUE(
        std::regex_match(file.filename().string(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2} \(2\)\.log)")))
        << file;
    log.writeLine(u"mine");
    BatchLog third;
    // A second log opened while the first is still open must get yet another name.
    third.open(u(scratch.path().string()));
    EXPECT_NE(third.fullPath(), log.fullPath());
    // None of the existing files was truncated or appended to.
    for (int s = 0; s < 3; ++s) EXPECT_EQ(readFile(scratch / (nameAt(now + s) + ".log")), "another run's log\r\n");
    EXPECT_EQ(readFile(file), "mine\r\n");
}

TEST(BatchLog, FolderThatCannotBeCreatedRaisesPathNotFound) {
    Scratch scratch;
    writeFile(scratch / "file", "");
    // Two cases: a folder below a regular file, and a folder path that is itself a regular file.
    // Both must fail with the same code, and the log must stay closed.
    for (const std::string& folder : {(scratch / "file" / "sub").string(), (scratch / "file").string()}) {
        BatchLog log;
        try {
            log.open(u(folder));
            ADD_FAILURE() << "opened a log in " << folder;
        } catch (const zv::batch::BatchError& e) {
            EXPECT_EQ(e.code(), 0x80070003u) << folder;
        }
        EXPECT_FALSE(log.isOpen());
    }
}

}  // namespace
