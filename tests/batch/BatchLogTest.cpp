// The batch log file: where it goes, its name, its lines.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <regex>

#include "BatchTestSupport.h"
#include "batch/BatchError.h"
#include "batch/BatchLog.h"
#include "zvlib/TextCodec.h"

using namespace batchtest;
using zv::batch::BatchLog;

namespace {

std::u16string u(const std::string& s) { return Zarvena::text::utf8ToUtf16(s); }
std::string utf8(const std::u16string& s) { return Zarvena::text::utf16ToUtf8(s); }

std::string nameAt(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local);
    return text;
}

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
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

TEST(BatchLog, DefaultFolderIsTheZarvenaSubFolderOfTmpdirAndIsCreated) {
    Scratch scratch;
    EnvGuard guard("TMPDIR");
    ::setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
    BatchLog log;
    log.open(u"");
    const fs::path file = utf8(log.fullPath());
    EXPECT_EQ(file.parent_path(), scratch / "tmp" / "ZarvenaPDF");
    EXPECT_TRUE(std::regex_match(file.filename().string(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}\.log)")))
        << file;

    ::unsetenv("TMPDIR");
    EXPECT_EQ(BatchLog::defaultFolder(), fs::path("/tmp/ZarvenaPDF"));
}

TEST(BatchLog, FolderWithoutSeparatorAndNonAsciiLinesInUtf8) {
    Scratch scratch;
    BatchLog log;
    log.open(u((scratch / "отчёты" / "май").string()));
    const fs::path file = utf8(log.fullPath());
    EXPECT_EQ(file.parent_path(), scratch / "отчёты" / "май");
    log.writeLine(u"Договор №5 «срочно».pdf");
    log.writeLine(u"[+] Документ подписан.");
    log.close();
    log.writeLine(u"after close");  // a closed log is not written again
    EXPECT_EQ(readFile(file), "Договор №5 «срочно».pdf\r\n[+] Документ подписан.\r\n");
}

TEST(BatchLog, RunInTheSameSecondGetsItsOwnFileAndNeverTruncatesAnother) {
    Scratch scratch;
    // Whichever second the log opens in, its plain name is taken.
    const std::time_t now = std::time(nullptr);
    for (int s = 0; s < 3; ++s) writeFile(scratch / (nameAt(now + s) + ".log"), "another run's log\r\n");
    BatchLog log;
    log.open(u(scratch.path().string() + "/"));
    const fs::path file = utf8(log.fullPath());
    EXPECT_TRUE(std::regex_match(file.filename().string(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2} \(2\)\.log)")))
        << file;
    log.writeLine(u"mine");
    BatchLog third;
    third.open(u(scratch.path().string()));
    EXPECT_NE(third.fullPath(), log.fullPath());
    for (int s = 0; s < 3; ++s) EXPECT_EQ(readFile(scratch / (nameAt(now + s) + ".log")), "another run's log\r\n");
    EXPECT_EQ(readFile(file), "mine\r\n");
}

TEST(BatchLog, FolderThatCannotBeCreatedRaisesPathNotFound) {
    Scratch scratch;
    writeFile(scratch / "file", "");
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
