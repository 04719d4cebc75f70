/*
 * Tests TspServiceList against a private hive. It checks which stored values load and in what
 * order, and that select rewrites the whole list with consecutive names and a matching count. It
 * also checks that nothing is written without a valid selection, and that select still returns the
 * choice when the hive cannot be written. Each table case deletes the user hive file before
 * storing its values, so no case sees another's data.
 */
#include "ui/TspServiceList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "TspHives.h"

namespace zv::ui {
namespace {

using registry::type::kBinary;
using registry::type::kDword;
using registry::type::kExpandString;
using registry::type::kString;
using Items = std::vector<std::u16string>;

class TspServiceListTest : public TspHives {};

TEST_F(TspServiceListTest, LoadTakesWellFormedAddressesInOrder) {
    struct Case {
        const char* what;
        std::function<void(TspServiceListTest&)> store;
        Items expected;
        // The raw TSPCount that load reports, which may differ from the number of items.
        std::uint32_t loadedCount;
    };
    const Case cases[] = {
        {"no hive", [](auto&) {}, {}, 0},
        {"count 3 with TSP_1 missing",
         [](auto& t) {
             t.putCount(3);
             t.putText(u"TSP_0", u"http://a/");
             t.putText(u"TSP_2", u"http://c/");
         },
         {u"http://a/", u"http://c/"},
         3},
        {"values beyond the count and non-canonical names ignored",
         [](auto& t) {
             t.putCount(1);
             // TSP_1 is past a count of 1, and TSP_00 is not the plain decimal name for index 0;
             // neither may load.
             t.putText(u"TSP_1", u"http://b/");
             t.putText(u"TSP_00", u"http://z/");
             t.putText(u"TSP_0", u"http://a/");
         },
         {u"http://a/"},
         1},
        {"ill-formed values skipped without a gap",
         [](auto& t) {
             // Of the seven values below, only three give items. The list closes up with no
             // placeholder for the skipped ones.
             t.putCount(7);
             t.put(u"TSP_0", kBinary, TspHives::utf16(u"http://binary/"));
             t.put(u"TSP_1", kExpandString, TspHives::utf16(u"http://expand/"));
             auto odd = TspHives::utf16(u"http://odd/");
             // One extra byte makes the data an odd length, which is not whole UTF-16 units.
             odd.push_back(0);
             t.put(u"TSP_2", kString, odd);
             t.put(u"TSP_3", kString, TspHives::utf16(u"http://unterminated/", false));
             t.put(u"TSP_4", kString, {});
             t.put(u"TSP_5", kDword, TspHives::dword(5));
             t.putText(u"TSP_6", u"http://last/");
         },
         {u"http://expand/", u"", u"http://last/"},
         7},
        {"TSPCount as a string reads as 0",
         [](auto& t) {
             t.putText(u"TSPCount", u"2");
             t.putText(u"TSP_0", u"http://a/");
         },
         {},
         0},
        {"TSPCount of the wrong size reads as 0",
         [](auto& t) {
             // Two bytes instead of the four a DWORD takes.
             t.put(u"TSPCount", kDword, {1, 0});
             t.putText(u"TSP_0", u"http://a/");
         },
         {},
         0},
        {"a huge count costs only the values present",
         [](auto& t) {
             // loadedCount keeps 0xffffffff while only one item loads, so load reads only the
             // values that are present.
             t.putCount(0xffffffff);
             t.putText(u"TSP_0", u"http://a/");
         },
         {u"http://a/"},
         0xffffffff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from a missing hive file.
        std::filesystem::remove(userHive());
        c.store(*this);
        const TspServiceList list = TspServiceList::load();
        EXPECT_EQ(list.items(), c.expected);
        EXPECT_EQ(list.loadedCount(), c.loadedCount);
    }
}

TEST_F(TspServiceListTest, SelectRewritesTheWholeList) {
    struct Case {
        const char* what;
        std::uint32_t count;
        // Not stored at all means the name is absent, not an empty string.
        Items stored;  // empty text: no such value
        std::function<void(TspServiceList&)> edit;
        std::size_t selected;
        std::u16string chosen;
        Items written;
    };
    const Case cases[] = {
        {"count 3 with index 1 missing",
         3,
         {u"http://a/", u"", u"http://c/"},
         [](auto&) {},
         1,
         u"http://c/",
         {u"http://a/", u"http://c/"}},
        {"five loaded, two deleted",
         5,
         {u"http://0/", u"http://1/", u"http://2/", u"http://3/", u"http://4/"},
         [](auto& list) {
             list.remove(4);
             list.remove(1);
         },
         2,
         u"http://3/",
         {u"http://0/", u"http://2/", u"http://3/"}},
        {"added and edited",
         1,
         {u"http://0/"},
         [](auto& list) {
             list.edit(list.add(), u"https://новый:8080/tsp");
             list.add();
         },
         1,
         u"https://новый:8080/tsp",
         {u"http://0/", u"https://новый:8080/tsp", u"http://"}},
        {"everything deleted but the new one",
         2,
         {u"http://0/", u"http://1/"},
         [](auto& list) {
             list.remove(0);
             list.remove(0);
             // Two removals at index 0 empty the list, so the new item is at index 0.
             list.add();
         },
         0,
         u"http://",
         {u"http://"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(userHive());
        // An unrelated value that must survive the rewrite; it appears in expectedNames.
        putText(u"Language", u"RU");
        putCount(c.count);
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            if (!c.stored[i].empty())
                putText(u"TSP_" + std::u16string(1, u'0' + static_cast<char16_t>(i)), c.stored[i]);

        TspServiceList list = TspServiceList::load();
        c.edit(list);
        EXPECT_EQ(list.select(c.selected), c.chosen);

        Items expectedNames = {u"Language", u"TSPCount"};
        for (std::size_t i = 0; i < c.written.size(); ++i) {
            const std::u16string name = u"TSP_" + std::u16string(1, u'0' + static_cast<char16_t>(i));
            expectedNames.push_back(name);
            const auto value = storedValue(name);
            ASSERT_TRUE(value);
            EXPECT_EQ(value->type, kString);
            // Zero-terminated, the terminator counted in the stored length.
            EXPECT_EQ(value->data, utf16(c.written[i]));
        }
        std::sort(expectedNames.begin(), expectedNames.end());
        // The exact name set proves stale names from a longer old list are deleted, such as TSP_3
        // and TSP_4 in the five-item case.
        EXPECT_EQ(storedNames(), expectedNames);
        const auto count = storedValue(u"TSPCount");
        ASSERT_TRUE(count);
        EXPECT_EQ(count->type, kDword);
        EXPECT_EQ(count->data, dword(static_cast<std::uint32_t>(c.written.size())));
        // What was written loads back as it was.
        EXPECT_EQ(TspServiceList::load().items(), c.written);
    }
}

TEST_F(TspServiceListTest, NothingIsWrittenWithoutASelection) {
    putCount(2);
    putText(u"TSP_0", u"http://a/");
    putText(u"TSP_1", u"http://b/");
    const auto before = fileBytes(userHive());

    TspServiceList list = TspServiceList::load();
    list.edit(list.add(), u"http://new/");
    list.remove(0);
    list.edit(0, u"http://edited/");
    const Items edited = list.items();
    // After the edits the list has two items, so both "no selection" and index 2 are invalid.
    for (const std::optional<std::size_t> selected : {std::optional<std::size_t>(), std::optional<std::size_t>(2)}) {
        EXPECT_FALSE(list.canSelect(selected));
        EXPECT_EQ(list.select(selected), std::nullopt);
        EXPECT_EQ(list.items(), edited);
    }
    // The cancelled dialog: the list goes away unwritten.
    EXPECT_EQ(fileBytes(userHive()), before);
    // The stored list is unchanged by the in-memory edits.
    EXPECT_EQ(TspServiceList::load().items(), (Items{u"http://a/", u"http://b/"}));
}

TEST_F(TspServiceListTest, OutOfRangeEditsChangeNothing) {
    // Built straight from items, with no hive involved.
    TspServiceList list(Items{u"http://a/"});
    EXPECT_FALSE(list.remove(1));
    EXPECT_FALSE(list.edit(1, u"x"));
    // add on a one-item list returns index 1.
    EXPECT_EQ(list.add(), 1u);
    EXPECT_EQ(list.items(), (Items{u"http://a/", u"http://"}));
    EXPECT_TRUE(list.canSelect(1));
}

TEST_F(TspServiceListTest, SelectStillChoosesWhenTheHiveCannotBeWritten) {
    // A file where the hive's folder should be.
    const auto blocker = root() / "blocker";
    // A regular file where a folder is needed, so a hive path beneath it cannot be created.
    std::ofstream(blocker) << "x";
    setEnv("ZVPDF_USER_HIVE", (blocker / "user.db").string());
    TspServiceList list = TspServiceList::load();
    EXPECT_TRUE(list.items().empty());
    list.add();
    EXPECT_EQ(list.select(0), u"http://");
    // select did not replace or remove the blocking file.
    EXPECT_TRUE(std::filesystem::is_regular_file(blocker));
}

}  // namespace
}  // namespace zv::ui
