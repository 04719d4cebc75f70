/*
 * Tests the recent-files list. Adding a path moves it to the front, and the list is capped at
 * RecentFiles::kMax. Loading from a stored list drops duplicates, empty entries and paths a
 * predicate refuses. multiTextData and multiTextsOf turn a list into little-endian UTF-16 bytes
 * and back. The hive fixture points the current-user hive at a scratch file, so saveRecentFiles
 * and loadRecentFiles write and read a real value there. Saving keeps every listed path, while
 * loading keeps only files that still exist.
 */
#include "viewer/RecentFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "registry/Hive.h"
#include "registry/RegistryTypes.h"
#include "registry/ValueData.h"
#include "support/ScratchDir.h"

namespace zv::viewer {
namespace {

using Paths = std::vector<std::u16string>;

TEST(RecentFilesTest, KeepsTheLastTenMostRecentFirstEachOnce) {
    RecentFiles files;
    // Twelve distinct paths, a.pdf through l.pdf, are added in turn, so l ends up first and the
    // two oldest are pushed past the cap.
    for (int i = 0; i < 12; ++i) files.add(u"/d/" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".pdf");
    ASSERT_EQ(files.paths().size(), RecentFiles::kMax);
    EXPECT_EQ(files.paths().front(), u"/d/l.pdf");
    EXPECT_EQ(files.paths().back(), u"/d/c.pdf");  // a and b fell off

    files.add(u"/d/f.pdf");  // already listed: moves to the front
    EXPECT_EQ(files.paths().size(), RecentFiles::kMax);
    EXPECT_EQ(files.paths().front(), u"/d/f.pdf");
    EXPECT_EQ(std::count(files.paths().begin(), files.paths().end(), u"/d/f.pdf"), 1);

    // After the move the order is f, l, k, j, i, h, g, e, d, c. Removing l leaves nine with k
    // second, and the empty path is ignored rather than taking the freed slot.
    files.remove(u"/d/l.pdf");
    files.add(u"");
    EXPECT_EQ(files.paths().size(), RecentFiles::kMax - 1);
    EXPECT_EQ(files.paths().at(1), u"/d/k.pdf");
}

TEST(RecentFilesTest, DropsDuplicatesEmptyAndRefusedPathsOnLoad) {
    const Paths stored = {u"/a.pdf", u"/gone.pdf", u"", u"/b.pdf", u"/a.pdf", u"/c.pdf"};
    // The predicate acts as the existence check. The first /a.pdf keeps its place, while its later
    // copy and the empty entry are dropped.
    const RecentFiles files(stored, [](const std::u16string& path) { return path != u"/gone.pdf"; });
    EXPECT_EQ(files.paths(), (Paths{u"/a.pdf", u"/b.pdf", u"/c.pdf"}));
    EXPECT_EQ(RecentFiles(stored).paths(), (Paths{u"/a.pdf", u"/gone.pdf", u"/b.pdf", u"/c.pdf"}));
}

TEST(RecentFilesTest, MultiTextDataRoundTripsAndForgivesMissingTerminators) {
    const Paths texts = {u"/home/u/\u043f\u0440\u0438\u043c\u0435\u0440.pdf", u"/x.pdf"};
    const std::vector<std::uint8_t> data = multiTextData(texts);
    // Each text costs two bytes per UTF-16 unit plus a two-byte terminator, and one more
    // terminator closes the list, so an empty list is just {0, 0}.
    EXPECT_EQ(data.size(), 2 * (texts[0].size() + 1 + texts[1].size() + 1 + 1));
    EXPECT_EQ(multiTextsOf(data), texts);
    EXPECT_EQ(multiTextData({}), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_TRUE(multiTextsOf({}).empty());

    struct Case {
        std::vector<std::uint8_t> bytes;
        Paths texts;
    };
    // Bytes are read as little-endian UTF-16 pairs, so {'a', 0} is the single unit u'a'.
    const std::vector<Case> cases = {
        {{'a', 0}, {u"a"}},                            // no terminator at all
        {{'a', 0, 0, 0}, {u"a"}},                      // one terminator
        {{'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0}, {u"a"}},  // an empty text ends the list
        {{'a', 0, 'b'}, {u"a"}},                       // an odd last byte
    };
    for (const Case& c : cases) EXPECT_EQ(multiTextsOf(c.bytes), c.texts);
}

class RecentFilesHiveTest : public ::testing::Test {
protected:
    // Overwrites any inherited ZVPDF_USER_HIVE so the current-user hive lives in this test's
    // scratch folder.
    void SetUp() override { ::setenv("ZVPDF_USER_HIVE", (scratch_ / "user.db").c_str(), 1); }
    std::u16string file(const std::string& name) {
        scratch_.write(name, "%PDF-1.4\n");
        const std::string path = (scratch_ / name).string();
        // Widens byte by byte, one UTF-16 unit per byte, which matches the path only while it is
        // ASCII.
        return std::u16string(path.begin(), path.end());
    }

    testsupport::ScratchDir scratch_{"zvviewer-recent"};
};

TEST_F(RecentFilesHiveTest, SavesAndLoadsDroppingFilesGoneSince) {
    EXPECT_TRUE(loadRecentFiles().empty());  // no hive yet

    RecentFiles files;
    const std::u16string a = file("a.pdf");
    const std::u16string b = file("b.pdf");
    files.add(a);
    // Never written to disk: saving keeps it, loading drops it.
    files.add(u"/no/such/file.pdf");
    files.add(b);
    saveRecentFiles(files);

    const registry::Value stored = registry::Hive::open(registry::HiveId::CurrentUser, registry::Access::Read)
                                       .value(u"Software\\Zarvena\\PDF\\Viewer", u"RecentFiles");
    EXPECT_EQ(stored.type, 7u);  // REG_MULTI_SZ
    EXPECT_EQ(multiTextsOf(stored.data), (Paths{b, u"/no/such/file.pdf", a}));

    EXPECT_EQ(loadRecentFiles().paths(), (Paths{b, a}));
}

TEST_F(RecentFilesHiveTest, AnotherTypeOfValueReadsAsNoFiles) {
    const std::u16string a = file("a.pdf");
    // Writes a plain string value where a multi-text list is expected.
    registry::Hive::open(registry::HiveId::CurrentUser, registry::Access::Write)
        .setValue(u"Software\\Zarvena\\PDF\\Viewer", u"RecentFiles", registry::type::kString, registry::textData(a));
    EXPECT_TRUE(loadRecentFiles().empty());
}

}  // namespace
}  // namespace zv::viewer
