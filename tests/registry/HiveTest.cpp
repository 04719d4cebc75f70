/*
 * Tests the registry store through Hive, with each test's hives in its own temporary folder.
 * Values are written through an Access::Write handle and checked through an Access::Read one,
 * sometimes after the writer has been destroyed. A failure arrives as a RegistryError carrying a
 * Windows error code, which failureCode turns into a number to compare with the error constants. A
 * parameterized suite plants a hive file the store cannot use. It then checks that reads see an
 * empty hive, that writes fail, that the damage is reported once on stderr and that the file's
 * bytes stay unchanged.
 */
#include "registry/Hive.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <random>

#include "TempHives.h"
#include "registry/HivePath.h"
#include "registry/RegistryError.h"
#include "registry/ValueData.h"

namespace zv::registry {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The key most tests write under; its exact casing matters, since NamesAndKeysMatchExactly shows
// that other casings name different keys.
constexpr std::u16string_view kKey = u"Software\\Zarvena\\PDF";

// The Windows code of the failure `fn` throws; 0 when it does not throw.
template <typename Fn>
std::uint32_t failureCode(Fn&& fn) {
    try {
        fn();
    } catch (const RegistryError& failure) {
        return failure.code();
    }
    // Only RegistryError is caught, so any other exception passes through and fails the test
    // instead of becoming a code.
    return 0;
}

// Adds nothing to TempHives; it only gives these tests their own suite name.
class HiveTest : public TempHives {};

TEST_F(HiveTest, TypedValuesRoundTripThroughAFreshOpen) {
    // Covers empty text, empty bytes, the largest DWORD, a value with an empty name and a raw type
    // number given without a constant; each must come back equal after a reopen.
    const std::vector<Value> cases = {
        {u"Text", type::kString, textData(u"Zarvena PDF")},
        {u"Cyrillic", type::kExpandString, textData(u"%TEMP%\\Подпись")},
        {u"Empty text", type::kString, textData(u"")},
        {u"Number", type::kDword, dwordData(0xFFFFFFFFu)},
        {u"Bytes", type::kBinary, Bytes{0x00, 0xFF, 0x00, 0x30}},
        {u"No bytes", type::kBinary, Bytes{}},
        {u"", type::kString, textData(u"default value")},
        {u"Foreign type", 7, Bytes{'a', 0, 0, 0}},
    };
    {
        // The writer lives only in this block, so it is destroyed before the read-only open below
        // reads the values back.
        Hive hive = Hive::open(HiveId::CurrentUser, Access::Write);
        for (const auto& value : cases) hive.setValue(kKey, value.name, value.type, value.data);
    }
    const Hive hive = Hive::open(HiveId::CurrentUser, Access::Read);
    for (const auto& expected : cases) EXPECT_EQ(hive.value(kKey, expected.name), expected);
    // values returns every value of the key in creation order, so it equals the case list entry by
    // entry.
    EXPECT_EQ(hive.values(kKey), cases);
    // Texts keep their terminating zero, as the readers' checks expect.
    EXPECT_EQ(hive.value(kKey, u"Text").data.size(), (11u + 1u) * 2u);
}

TEST_F(HiveTest, NamesAndKeysMatchExactly) {
    Hive hive = Hive::open(HiveId::CurrentUser, Access::Write);
    hive.setValue(kKey, u"Language", type::kString, textData(u"RU"));
    hive.setValue(kKey, u"language", type::kString, textData(u"EN"));
    // The lower-case path creates a separate key, so Language under kKey keeps RU.
    hive.setValue(u"software\\zarvena\\pdf", u"Language", type::kString, textData(u"lower"));

    EXPECT_EQ(textOf(hive.value(kKey, u"Language").data), u"RU");
    EXPECT_EQ(textOf(hive.value(kKey, u"language").data), u"EN");
    // A differently cased name is missing rather than matched without regard to case.
    EXPECT_EQ(failureCode([&] { hive.value(kKey, u"LANGUAGE"); }), error::kFileNotFound);
    EXPECT_EQ(failureCode([&] { hive.value(u"SOFTWARE\\Zarvena\\PDF", u"Language"); }), error::kFileNotFound);
    // A trailing separator names the same key.
    EXPECT_EQ(textOf(hive.value(u"Software\\Zarvena\\PDF\\", u"Language").data), u"RU");
    // Two values, Language and language; the value set through the lower-case path lives under
    // another key.
    EXPECT_EQ(hive.values(u"Software\\Zarvena\\PDF\\").size(), 2u);
}

TEST_F(HiveTest, EnumerationKeepsCreationOrder) {
    Hive hive = Hive::open(HiveId::CurrentUser, Access::Write);
    for (const char16_t* name : {u"c", u"a", u"b"}) hive.setValue(kKey, name, type::kDword, dwordData(1));
    hive.setValue(kKey, u"a", type::kString, textData(u"set again"));  // keeps its place
    // Deleting c gives up its place, so setting c again appends it after b.
    hive.deleteValue(kKey, u"c");
    hive.setValue(kKey, u"c", type::kDword, dwordData(2));  // a new value goes last

    std::vector<std::u16string> names;
    for (const auto& value : hive.values(kKey)) names.push_back(value.name);
    // Trace: c, a, b are created; re-setting a keeps the order; deleting c leaves a, b; the new c
    // gives a, b, c.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b", u"c"}));
    // Re-setting a kept its position but took the new type.
    EXPECT_EQ(hive.value(kKey, u"a").type, type::kString);
}

TEST_F(HiveTest, KeysFormATree) {
    Hive hive = Hive::open(HiveId::CurrentUser, Access::Write);
    hive.createKey(u"A\\B\\C");
    hive.setValue(u"A\\B\\C", u"deep", type::kDword, dwordData(1));
    hive.setValue(u"A\\B", u"mid", type::kDword, dwordData(2));
    // Shares the text "A\B" but is a sibling, not a child.
    hive.setValue(u"A\\B2", u"sibling", type::kDword, dwordData(3));

    // The empty path is the hive's root; only A sits directly under it, since creating A\B\C made
    // the intermediate keys.
    EXPECT_EQ(hive.subkeys(u""), std::vector<std::u16string>{u"A"});
    EXPECT_EQ(hive.subkeys(u"A"), (std::vector<std::u16string>{u"B", u"B2"}));
    EXPECT_EQ(hive.subkeys(u"A\\B"), std::vector<std::u16string>{u"C"});

    // Deleting a key removes its whole subtree, C included, but leaves the sibling B2 that shares
    // its text prefix.
    hive.deleteKey(u"A\\B");
    EXPECT_FALSE(hive.keyExists(u"A\\B"));
    EXPECT_FALSE(hive.keyExists(u"A\\B\\C"));
    EXPECT_EQ(failureCode([&] { hive.value(u"A\\B\\C", u"deep"); }), error::kFileNotFound);
    EXPECT_EQ(dwordOf(hive.value(u"A\\B2", u"sibling").data), 3u);
    EXPECT_EQ(hive.subkeys(u"A"), std::vector<std::u16string>{u"B2"});
}

TEST_F(HiveTest, FailuresCarryWindowsCodes) {
    Hive hive = Hive::open(HiveId::CurrentUser, Access::Write);
    hive.createKey(kKey);
    EXPECT_EQ(failureCode([&] { hive.value(kKey, u"missing"); }), error::kFileNotFound);
    EXPECT_EQ(failureCode([&] { hive.values(u"No\\Such\\Key"); }), error::kFileNotFound);
    EXPECT_EQ(failureCode([&] { hive.subkeys(u"No\\Such\\Key"); }), error::kFileNotFound);
    EXPECT_EQ(failureCode([&] { hive.deleteValue(kKey, u"missing"); }), error::kFileNotFound);
    EXPECT_EQ(failureCode([&] { hive.deleteKey(u"No\\Such\\Key"); }), error::kFileNotFound);
    // The root, named by the empty path, cannot be deleted.
    EXPECT_EQ(failureCode([&] { hive.deleteKey(u""); }), error::kInvalidParameter);
    // A leading separator or an empty component between two separators makes the path invalid,
    // unlike a trailing separator.
    EXPECT_EQ(failureCode([&] { hive.createKey(u"\\Software"); }), error::kBadPathname);
    EXPECT_EQ(failureCode([&] { hive.createKey(u"Software\\\\Zarvena"); }), error::kBadPathname);

    Hive reader = Hive::open(HiveId::CurrentUser, Access::Read);
    // A read-only handle refuses every write with access denied.
    EXPECT_EQ(failureCode([&] { reader.createKey(u"X"); }), error::kAccessDenied);
}

TEST_F(HiveTest, ReadingAMissingHiveCreatesNothing) {
    EXPECT_EQ(failureCode([] { Hive::open(HiveId::CurrentUser, Access::Read); }), error::kFileNotFound);
    EXPECT_EQ(failureCode([] { Hive::open(HiveId::LocalMachine, Access::Read); }), error::kFileNotFound);
    // A failed read-only open leaves not even the hive folders behind.
    EXPECT_FALSE(std::filesystem::exists(userHive().parent_path()));
    EXPECT_FALSE(std::filesystem::exists(machineHive().parent_path()));
}

TEST_F(HiveTest, CreatingTheUserHiveCreatesAPrivateFolder) {
    // The temporary Hive is destroyed at the end of this statement, before the folders are
    // inspected.
    Hive::open(HiveId::CurrentUser, Access::Write).createKey(kKey);
    struct stat info {};
    ASSERT_EQ(stat(userHive().parent_path().c_str(), &info), 0);
    // The mask keeps only the permission bits; 0700 means the owner alone may enter.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // The folder above the hive's own folder is created owner-only as well.
    ASSERT_EQ(stat(userHive().parent_path().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(HiveTest, HivePathsFollowTheEnvironment) {
    // The fixture's overrides are removed so that the paths derive from HOME and XDG_CONFIG_HOME;
    // setEnv restores all four at TearDown.
    setEnv("ZVPDF_USER_HIVE", std::nullopt);
    setEnv("ZVPDF_MACHINE_HIVE", std::nullopt);
    setEnv("HOME", (root() / "home").string());
    setEnv("XDG_CONFIG_HOME", (root() / "config").string());
    EXPECT_EQ(hivePath(HiveId::CurrentUser), root() / "config" / "zarvena" / "user.db");
    // The machine hive's default does not depend on these variables.
    EXPECT_EQ(hivePath(HiveId::LocalMachine), "/etc/zarvena/machine.db");

    setEnv("XDG_CONFIG_HOME", "relative/config");  // not an XDG path: ignored
    EXPECT_EQ(hivePath(HiveId::CurrentUser), root() / "home" / ".config" / "zarvena" / "user.db");
    // An empty XDG_CONFIG_HOME also falls back to HOME/.config.
    setEnv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(hivePath(HiveId::CurrentUser), root() / "home" / ".config" / "zarvena" / "user.db");

    // Explicit overrides win over both defaults.
    setEnv("ZVPDF_USER_HIVE", (root() / "u.db").string());
    setEnv("ZVPDF_MACHINE_HIVE", (root() / "m.db").string());
    EXPECT_EQ(hivePath(HiveId::CurrentUser), root() / "u.db");
    EXPECT_EQ(hivePath(HiveId::LocalMachine), root() / "m.db");
}

// A hive file that is not ours: random bytes, or another program's database.
enum class Damage { RandomBytes, ForeignDatabase };

void PrintTo(Damage value, std::ostream* out) {
    *out << (value == Damage::RandomBytes ? "RandomBytes" : "ForeignDatabase");
}

class DamagedHiveTest : public TempHives, public ::testing::WithParamInterface<Damage> {
protected:
    // Plants the damaged file where the user hive belongs, before any test code opens it, and
    // records its bytes.
    void SetUp() override {
        TempHives::SetUp();
        std::filesystem::create_directories(userHive().parent_path());
        if (GetParam() == Damage::RandomBytes) {
            // The fixed seed makes the 8192 bytes the same on every run.
            std::mt19937 random(1234);
            std::ofstream out(userHive(), std::ios::binary);
            for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(random()));
        } else {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(userHive().c_str(), &db), SQLITE_OK);
            // A valid SQLite database whose tables are not the store's.
            const int rc = sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine');", nullptr,
                                        nullptr, nullptr);
            // Closed before the assertion, so a failed exec still releases the handle.
            sqlite3_close(db);
            ASSERT_EQ(rc, SQLITE_OK);
        }
        original_ = fileBytes(userHive());
    }

    // The file as planted, compared with the file after the test to show that nothing wrote to it.
    std::vector<char> original_;
};

TEST_P(DamagedHiveTest, ReadsAsEmptyIsReportedOnceAndIsNeverWritten) {
    ::testing::internal::CaptureStderr();
    {
        // Opening the damaged hive for reading succeeds; it acts as an empty hive, so the key is
        // missing while the root lists nothing.
        const Hive reader = Hive::open(HiveId::CurrentUser, Access::Read);
        EXPECT_EQ(failureCode([&] { reader.value(kKey, u"Language"); }), error::kFileNotFound);
        EXPECT_EQ(failureCode([&] { reader.values(kKey); }), error::kFileNotFound);
        EXPECT_TRUE(reader.values(u"").empty());
        EXPECT_TRUE(reader.subkeys(u"").empty());
    }
    // Writing fails with kBadDb instead of replacing the file.
    EXPECT_EQ(failureCode([] {
                  Hive writer = Hive::open(HiveId::CurrentUser, Access::Write);
                  writer.setValue(kKey, u"Language", type::kString, textData(u"RU"));
              }),
              error::kBadDb);
    // A later read-only open still sees an empty hive.
    EXPECT_EQ(failureCode([] { Hive::open(HiveId::CurrentUser, Access::Read).value(kKey, u"Language"); }),
              error::kFileNotFound);
    const std::string report = ::testing::internal::GetCapturedStderr();

    // Counts occurrences of the hive's path in stderr, each search restarting one past the last
    // match; three opens must produce exactly one report.
    std::size_t mentions = 0;
    for (auto at = report.find(userHive().string()); at != std::string::npos;
         at = report.find(userHive().string(), at + 1))
        ++mentions;
    EXPECT_EQ(mentions, 1u) << report;
    EXPECT_EQ(fileBytes(userHive()), original_);
}

// Names each instance after its damage kind, the same text PrintTo prints.
INSTANTIATE_TEST_SUITE_P(Damage, DamagedHiveTest, ::testing::Values(Damage::RandomBytes, Damage::ForeignDatabase),
                         [](const auto& param) {
                             return param.param == Damage::RandomBytes ? "RandomBytes" : "ForeignDatabase";
                         });

}  // namespace
}  // namespace zv::registry
