/*
 * Tests FileIdentity::of, which reduces a struct stat to a comparable value, and its settled(now)
 * check. One test builds a synthetic stat and changes it one field at a time. The fixture tests
 * work on a real temporary file instead. They set its times with utimensat and read them back with
 * stat before each comparison.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "zvlib/FileIdentity.h"

using Zarvena::FileIdentity;

namespace {

class FileIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "/zv-identity-XXXXXX";
        // mkstemp replaces the XXXXXX in place, so pattern ends up holding the name of the file it
        // created.
        const int fd = ::mkstemp(pattern.data());
        ASSERT_GE(fd, 0);
        ::close(fd);
        path_ = pattern;
    }
    void TearDown() override { ::unlink(path_.c_str()); }

    FileIdentity identity() const {
        struct stat info {};
        EXPECT_EQ(::stat(path_.c_str(), &info), 0);
        return FileIdentity::of(info);
    }
    void setModified(time_t seconds, long nanoseconds = 0) const {
        // Both the access time and the modification time get the same value.
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
    }

    std::string path_;
};

// Each thing a change can move makes the identity differ.
TEST(FileIdentity, EveryFieldCounts) {
    // Each case changes one field of a copy of this base, so any difference can only come from
    // that field.
    struct stat base {};
    base.st_dev = 1;
    base.st_ino = 2;
    base.st_size = 3;
    base.st_mtim = {4, 5};
    base.st_ctim = {6, 7};
    const struct {
        const char* what;
        void (*change)(struct stat&);
    } cases[] = {
        {"device", [](struct stat& s) { s.st_dev = 9; }},
        {"inode", [](struct stat& s) { s.st_ino = 9; }},
        {"size", [](struct stat& s) { s.st_size = 9; }},
        {"modified seconds", [](struct stat& s) { s.st_mtim.tv_sec = 9; }},
        {"modified nanoseconds", [](struct stat& s) { s.st_mtim.tv_nsec = 9; }},
        {"changed seconds", [](struct stat& s) { s.st_ctim.tv_sec = 9; }},
        {"changed nanoseconds", [](struct stat& s) { s.st_ctim.tv_nsec = 9; }},
    };
    EXPECT_EQ(FileIdentity::of(base), FileIdentity::of(base));
    for (const auto& c : cases) {
        struct stat changed = base;
        c.change(changed);
        EXPECT_NE(FileIdentity::of(changed), FileIdentity::of(base)) << c.what;
    }
    // Access times and the rest are no part of it.
    struct stat read = base;
    read.st_atim = {9, 9};
    read.st_nlink = 9;
    EXPECT_EQ(FileIdentity::of(read), FileIdentity::of(base));
}

TEST_F(FileIdentityTest, AWriteShows) {
    // Fixing the modification time in the past gives a known starting identity, and a second read
    // confirms it stays the same.
    setModified(1000000000);
    const FileIdentity before = identity();
    EXPECT_EQ(identity(), before);
    // mkstemp leaves the file empty, so truncating it to 10 bytes changes at least its size.
    ASSERT_EQ(::truncate(path_.c_str(), 10), 0);
    EXPECT_NE(identity(), before);
}

TEST_F(FileIdentityTest, SettledOnlyTwoSecondsAfterTheLastWrite) {
    const time_t now = std::time(nullptr);
    const struct {
        time_t modified;
        bool settled;
    } cases[] = {
        {now + 5, false}, {now, false}, {now - 1, false}, {now - 2, true}, {now - 3600, true},
    };
    for (const auto& c : cases) {
        // The nanoseconds are at their maximum, yet now - 2 is still expected to be settled. These
        // expectations hold only if settled compares whole seconds. Any time at or after now
        // counts as unsettled.
        setModified(c.modified, 999999999);
        EXPECT_EQ(identity().settled(now), c.settled) << now - c.modified << " s before";
    }
}

}  // namespace
