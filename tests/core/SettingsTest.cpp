/*
 * Drives the settings routines against temporary registry hives: raw values are planted with put,
 * putText and putNumber, the routine under test runs, and the result is checked both in what it
 * fills and by reading the hive back through get. get turns a RegistryError into nullopt, so a
 * missing hive, key or value all read as absent and can be compared with EXPECT_EQ. breakUserHive
 * makes every later write to the user hive fail, which the failure tests depend on. The
 * GetLanguage and RegisterDefaultHandler tests take table rows, and each row's label becomes its
 * test name and its printed form.
 */
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "../registry/TempHives.h"
#include "messages/LanguageIndex.h"
#include "registry/Hive.h"
#include "registry/RegistryError.h"
#include "registry/ValueData.h"

namespace zv::core {
namespace {

using messages::LanguageEnglish;
using messages::languageIndex;
using messages::LanguageRussian;
using messages::setLanguageIndex;
using registry::Access;
using registry::Hive;
using registry::HiveId;
using registry::Value;
namespace type = registry::type;
using Bytes = std::vector<std::uint8_t>;

class SettingsTest : public TempHives {
protected:
    static void put(HiveId hive, std::u16string_view key, std::u16string_view name, std::uint32_t valueType,
                    const Bytes& data) {
        // Opens the hive anew for each value and stores the bytes under whatever type is given,
        // which is how tests plant data the routines must reject, such as a two-byte DWORD.
        Hive::open(hive, Access::Write).setValue(key, name, valueType, data);
    }
    static void putText(HiveId hive, std::u16string_view key, std::u16string_view name, std::u16string_view text) {
        put(hive, key, name, type::kString, registry::textData(text));
    }
    static void putNumber(HiveId hive, std::u16string_view key, std::u16string_view name, std::uint32_t number) {
        put(hive, key, name, type::kDword, registry::dwordData(number));
    }
    // Comparing an optional Value lets a test tell an absent value apart from one present with
    // other data or type.
    static std::optional<Value> get(HiveId hive, std::u16string_view key, std::u16string_view name) {
        try {
            return Hive::open(hive, Access::Read).value(key, name);
        } catch (const registry::RegistryError&) {
            return std::nullopt;
        }
    }
    // Makes every write to the user's hive fail: its folder cannot be made.
    void breakUserHive() {
        // blocker is a regular file, so user.db under it has a parent folder that can never be
        // created.
        const auto blocker = root() / "not-a-folder";
        // One byte is written only so that the file exists.
        std::ofstream(blocker).put('x');
        // Only the user hive is redirected, so writes to the machine hive keep working.
        setEnv("ZVPDF_USER_HIVE", (blocker / "user.db").string());
    }
};

// --- the read routine ------------------------------------------------------

TEST_F(SettingsTest, ReadFillsOnlyTheWantedPart) {
    // 70000 does not fit in 16 bits, so a read that kept only two of the four bytes would not give
    // it back.
    putNumber(HiveId::CurrentUser, kProductKey, u"Number", 70000);
    put(HiveId::CurrentUser, kProductKey, u"Text", type::kExpandString, registry::textData(u"%TEMP%\\Подпись"));

    // Each part starts with a distinct value, so the checks can see which parts a read changed.
    Setting setting{7, "narrow", u"wide"};
    // A Number read fills number alone; narrow and wide keep their starting text.
    ASSERT_TRUE(readSetting(HiveId::CurrentUser, kProductKey, u"Number", setting, SettingKind::Number));
    EXPECT_EQ(setting.number, 70000u);
    EXPECT_EQ(setting.narrow, "narrow");
    EXPECT_EQ(setting.wide, u"wide");

    // Expandable strings are taken without expansion; narrow is Windows-1251.
    ASSERT_TRUE(readSetting(HiveId::CurrentUser, kProductKey, u"Text", setting, SettingKind::Narrow));
    EXPECT_EQ(setting.narrow, "%TEMP%\\\xCF\xEE\xE4\xEF\xE8\xF1\xFC");
    ASSERT_TRUE(readSetting(HiveId::CurrentUser, kProductKey, u"Text", setting, SettingKind::Wide));
    EXPECT_EQ(setting.wide, u"%TEMP%\\Подпись");
    // The two text reads left number as the first read set it.
    EXPECT_EQ(setting.number, 70000u);

    // Not found still clears the wanted part, and only that.
    EXPECT_FALSE(readSetting(HiveId::CurrentUser, kProductKey, u"Missing", setting, SettingKind::Wide));
    EXPECT_EQ(setting.wide, u"");
    EXPECT_EQ(setting.number, 70000u);
}

TEST_F(SettingsTest, ReadSkipsValuesOfTheWrongTypeAndGoesOn) {
    // Same name in different letter case, wrong types and empty data all
    // come before the one value that matches.
    put(HiveId::CurrentUser, kProductKey, u"Empty", type::kString, {});
    // Lower-case name: the lookup for SignatureSize below must not match it, so names are compared
    // case-sensitively.
    putText(HiveId::CurrentUser, kProductKey, u"signaturesize", u"x");
    putNumber(HiveId::CurrentUser, kProductKey, u"AsNumber", 5);
    put(HiveId::CurrentUser, kProductKey, u"Short", type::kDword, Bytes{1, 0});
    putText(HiveId::CurrentUser, kProductKey, u"Wanted", u"yes");

    Setting setting;
    // An empty string value does not count as found for a Wide read.
    EXPECT_FALSE(readSetting(HiveId::CurrentUser, kProductKey, u"Empty", setting, SettingKind::Wide));
    EXPECT_FALSE(readSetting(HiveId::CurrentUser, kProductKey, u"SignatureSize", setting, SettingKind::Wide));
    // A DWORD is not taken as text, and in the next check text is not taken as a number.
    EXPECT_FALSE(readSetting(HiveId::CurrentUser, kProductKey, u"AsNumber", setting, SettingKind::Wide));
    EXPECT_FALSE(readSetting(HiveId::CurrentUser, kProductKey, u"Wanted", setting, SettingKind::Number));
    // A DWORD that is not 4 bytes is not a number.
    EXPECT_FALSE(readSetting(HiveId::CurrentUser, kProductKey, u"Short", setting, SettingKind::Number));
    // Every earlier lookup failed, yet this one finds Wanted after the values of the wrong type,
    // so a mismatch skips a value rather than ending the search.
    EXPECT_TRUE(readSetting(HiveId::CurrentUser, kProductKey, u"Wanted", setting, SettingKind::Wide));
    EXPECT_EQ(setting.wide, u"yes");
}

TEST_F(SettingsTest, ReadStopsAtTheFirstValueThatDoesNotFitTheBuffers) {
    // Each case plants one binary value of the given name length and data size before Later;
    // laterValueSeen tells whether the lookup got past it.
    struct Case {
        std::size_t nameLength;
        std::size_t dataBytes;
        bool laterValueSeen;
    };
    // From these cases, the read's buffers hold at most 1023 name characters plus a terminator and
    // at most 3000 data bytes; one unit over either limit ends the whole search, so Later is never
    // reached.
    const Case cases[] = {
        {1023, 3000, true},  // fits exactly
        {1024, 10, false},   // the name leaves no room for its terminator
        {10, 3001, false},   // data one byte too large
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "name " << c.nameLength << ", data " << c.dataBytes);
        // Wipes the user hive between cases, so each case starts with only its own two values.
        std::filesystem::remove_all(userHive().parent_path());
        // Binary data matches neither read kind, so only its size decides whether the lookup goes
        // on.
        put(HiveId::CurrentUser, kProductKey, std::u16string(c.nameLength, u'n'), type::kBinary, Bytes(c.dataBytes, 1));
        putText(HiveId::CurrentUser, kProductKey, u"Later", u"seen");
        Setting setting;
        EXPECT_EQ(readSetting(HiveId::CurrentUser, kProductKey, u"Later", setting, SettingKind::Wide),
                  c.laterValueSeen);
    }
}

TEST_F(SettingsTest, ReadOfAStringWithoutTerminatorStopsAtItsEnd) {
    // Four bytes, 'R' and 'U' as 16-bit units, with no terminating zero unit.
    put(HiveId::CurrentUser, kProductKey, u"Bare", type::kString, Bytes{'R', 0, 'U', 0});
    Setting setting;
    ASSERT_TRUE(readSetting(HiveId::CurrentUser, kProductKey, u"Bare", setting, SettingKind::Wide));
    // The data's length marks the end of the string; no terminator is needed past it.
    EXPECT_EQ(setting.wide, u"RU");
}

TEST_F(SettingsTest, ReadOfAMissingHiveFindsNothingAndCreatesNothing) {
    Setting setting;
    EXPECT_FALSE(readSetting(HiveId::CurrentUser, kProductKey, u"Language", setting, SettingKind::Wide));
    EXPECT_FALSE(readSetting(HiveId::LocalMachine, kProductKey, u"InstallDate", setting, SettingKind::Wide));
    // A read must not create the hive's folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(userHive().parent_path()));
    EXPECT_FALSE(std::filesystem::exists(machineHive().parent_path()));
}

// --- the write routine -----------------------------------------------------

TEST_F(SettingsTest, WriteStoresFourByteNumbersAndTerminatedStrings) {
    Setting setting{42, "narrow", u"Текст"};
    ASSERT_TRUE(writeSetting(kProductKey, u"Number", setting, SettingKind::Number));
    // A key with a trailing backslash and levels that do not exist yet: the write creates them,
    // and the value is then found under the same path without the backslash.
    ASSERT_TRUE(writeSetting(u"Software\\Zarvena\\PDF\\New\\Key\\", u"Text", setting, SettingKind::Wide));
    // Narrow writes are refused and store nothing, as the check below confirms.
    EXPECT_FALSE(writeSetting(kProductKey, u"Narrow", setting, SettingKind::Narrow));

    // 42 is stored as four little-endian bytes under the DWORD type.
    EXPECT_EQ(get(HiveId::CurrentUser, kProductKey, u"Number"), (Value{u"Number", type::kDword, Bytes{42, 0, 0, 0}}));
    EXPECT_EQ(get(HiveId::CurrentUser, u"Software\\Zarvena\\PDF\\New\\Key", u"Text"),
              (Value{u"Text", type::kString, registry::textData(u"Текст")}));
    EXPECT_FALSE(get(HiveId::CurrentUser, kProductKey, u"Narrow").has_value());

    breakUserHive();
    // Once the user hive cannot be written, writeSetting returns false rather than throwing.
    EXPECT_FALSE(writeSetting(kProductKey, u"Number", setting, SettingKind::Number));
}

// --- GetLanguage -----------------------------------------------------------

struct LanguageCase {
    const char* label;
    std::optional<Value> stored;  // Language as found in the hive
    // In every row indexBefore differs from indexAfter, so a call that never set the index would
    // fail the check.
    std::int32_t indexBefore;
    bool result;
    std::u16string tag;
    std::int32_t indexAfter;
    Value storedAfter;  // Language in the hive afterwards
};

// Lets gtest print a row by its label in failure messages instead of its raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.label; }

class GetLanguageTest : public SettingsTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(GetLanguageTest, ReadsSetsTheIndexAndWritesTheDefault) {
    const LanguageCase& c = GetParam();
    // Rows with no stored value leave Language absent.
    if (c.stored) put(HiveId::CurrentUser, kProductKey, u"Language", c.stored->type, c.stored->data);
    setLanguageIndex(c.indexBefore);

    // Starts as "untouched" so a row where getLanguage does not write the tag would be noticed.
    Zarvena::CWStringProxy tag(u"untouched");
    EXPECT_EQ(getLanguage(&tag), c.result);
    EXPECT_EQ(tag.str(), c.tag);
    EXPECT_EQ(languageIndex(), c.indexAfter);
    EXPECT_EQ(get(HiveId::CurrentUser, kProductKey, u"Language"), c.storedAfter);
}

// Builds Language as the hive holds it; rows with an expandable string pass kExpandString.
Value language(std::u16string_view text, std::uint32_t valueType = type::kString) {
    return Value{u"Language", valueType, registry::textData(text)};
}

// Each row gives the stored value, the index before, the result, the tag, the index after and what
// the hive holds afterwards. Only RU and EN are accepted; any other text is returned unchanged
// with false and the index falls back to Russian, and only an absent or non-text value makes
// getLanguage store RU.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetLanguageTest,
    ::testing::Values(
        LanguageCase{"Russian", language(u"RU"), LanguageEnglish, true, u"RU", LanguageRussian, language(u"RU")},
        LanguageCase{"English", language(u"EN"), LanguageRussian, true, u"EN", LanguageEnglish, language(u"EN")},
        // Lower case or another language is none of ours: returned, false,
        // the default index, the stored value kept.
        LanguageCase{"LowerCase", language(u"ru"), LanguageEnglish, false, u"ru", LanguageRussian, language(u"ru")},
        LanguageCase{"Unknown", language(u"DE"), LanguageEnglish, false, u"DE", LanguageRussian, language(u"DE")},
        LanguageCase{"ExpandString", language(u"EN", type::kExpandString), LanguageRussian, true, u"EN",
                     LanguageEnglish, language(u"EN", type::kExpandString)},
        // A number named Language is not found, and "RU" replaces it.
        LanguageCase{"StoredAsNumber", Value{u"Language", type::kDword, registry::dwordData(0)}, LanguageEnglish, true,
                     u"RU", LanguageRussian, language(u"RU")},
        LanguageCase{"Missing", std::nullopt, LanguageEnglish, true, u"RU", LanguageRussian, language(u"RU")}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(SettingsTest, GetLanguageFailsWhenTheDefaultCannotBeWritten) {
    breakUserHive();
    setLanguageIndex(LanguageEnglish);
    Zarvena::CWStringProxy tag(u"untouched");
    // The default RU cannot be stored, so the call fails and the tag keeps its old text.
    EXPECT_FALSE(getLanguage(&tag));
    EXPECT_EQ(tag.str(), u"untouched");
    // The index has already become the Russian default even though the write failed.
    EXPECT_EQ(languageIndex(), LanguageRussian);
}

// --- GetShowHostWindow and the signature size ------------------------------

TEST_F(SettingsTest, ShowHostWindowOnlyForTheNumberOne) {
    // Starts at 7 so the check sees the missing case clear the flag to 0.
    std::uint8_t flag = 7;
    EXPECT_FALSE(getShowHostWindow(&flag));
    EXPECT_EQ(flag, 0);

    // Only the stored number 1 gives flag 1; 0 and 2 both give 0, and each read returns true
    // because a DWORD was found.
    const std::pair<std::uint32_t, std::uint8_t> cases[] = {{1, 1}, {0, 0}, {2, 0}};
    for (const auto& [stored, expected] : cases) {
        putNumber(HiveId::CurrentUser, kProductKey, u"bShowAcrobatWnd", stored);
        EXPECT_TRUE(getShowHostWindow(&flag));
        EXPECT_EQ(flag, expected) << stored;
    }
    // The string "1" is not a number: false, and the flag is cleared.
    putText(HiveId::CurrentUser, kProductKey, u"bShowAcrobatWnd", u"1");
    EXPECT_FALSE(getShowHostWindow(&flag));
    EXPECT_EQ(flag, 0);
}

TEST_F(SettingsTest, SignatureSizeIsAtLeastTheMinimum) {
    // With nothing stored the size is the floor, 51200.
    EXPECT_EQ(signatureSize(), 51200u);
    // Another letter case is another name.
    putNumber(HiveId::CurrentUser, kProductKey, u"signatureSize", 70000);
    EXPECT_EQ(signatureSize(), 51200u);

    // Values below the floor are raised to it; the floor and anything above it pass through, so
    // 51201 stays 51201.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {40000, 51200}, {51200, 51200}, {51201, 51201}, {70000, 70000}};
    for (const auto& [stored, expected] : cases) {
        putNumber(HiveId::CurrentUser, kProductKey, u"SignatureSize", stored);
        EXPECT_EQ(signatureSize(), expected) << stored;
    }
}

// --- RegisterDefaultHandler ------------------------------------------------

constexpr std::u16string_view kInstallDate = u"2024.03.01 10:00:00";

struct HostCase {
    const char* label;
    std::string product;
    std::uint32_t major;
    std::uint32_t track;
    std::u16string hostKeyName;  // empty: not supported
    // Path under the host's software key, with a trailing backslash, where the three handler
    // values are expected.
    std::u16string productPath;
};

void PrintTo(const HostCase& c, std::ostream* out) { *out << c.label; }

class RegisterDefaultHandlerTest : public SettingsTest, public ::testing::WithParamInterface<HostCase> {
protected:
    // Every host row starts with the two installer values in the machine hive: switched on, and an
    // install date.
    void SetUp() override {
        SettingsTest::SetUp();
        putNumber(HiveId::LocalMachine, kProductKey, u"UseAsDefaultHandler", 1);
        putText(HiveId::LocalMachine, kProductKey, u"InstallDate", kInstallDate);
    }
};

// Formats a time as the expected load date stamp, in UTC, with gmtime_r giving the calendar
// fields.
std::string utcText(std::time_t when) {
    std::tm calendar{};
    gmtime_r(&when, &calendar);
    char text[32];
    // The format gives 19 characters for a four-digit year, so 32 bytes hold it with the
    // terminating zero.
    std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &calendar);
    return text;
}

TEST_P(RegisterDefaultHandlerTest, RegistersUnderTheHostsKeys) {
    const HostCase& c = GetParam();
    // The stamp is taken between before and after; a second may tick over in between, so either
    // formatted time is accepted.
    const std::time_t before = std::time(nullptr);
    const bool registered = registerDefaultHandler(c.product, c.major, c.track);
    const std::time_t after = std::time(nullptr);

    if (c.hostKeyName.empty()) {
        // Unsupported rows return false and leave the user hive file uncreated.
        EXPECT_FALSE(registered);
        EXPECT_FALSE(std::filesystem::exists(userHive())) << "nothing may be written";
        return;
    }
    ASSERT_TRUE(registered);
    const std::u16string handlers = u"Software\\Adobe\\" + c.productPath + u"Security\\cHandlers\\";
    const Hive hive = Hive::open(HiveId::CurrentUser, Access::Read);
    // The handlers key must hold exactly these three values, in this order.
    EXPECT_EQ(hive.values(handlers), (std::vector<Value>{
                                         {u"aPrivKey", type::kString, registry::textData(u"Zarvena PDF")},
                                         {u"aVerify", type::kString, registry::textData(u"Zarvena PDF")},
                                         {u"bVerifyUseAlways", type::kDword, registry::dwordData(1)},
                                     }));
    // LoadDate holds exactly one value, named for this host and version.
    const auto loadDates = hive.values(u"Software\\Zarvena\\PDF\\LoadDate");
    ASSERT_EQ(loadDates.size(), 1u);
    EXPECT_EQ(loadDates[0].name, c.hostKeyName);
    EXPECT_EQ(loadDates[0].type, type::kString);
    const std::u16string stamp = registry::textOf(loadDates[0].data);
    // Narrows each 16-bit unit to a char; for the ASCII stamp expected here nothing is lost.
    const std::string stamp8(stamp.begin(), stamp.end());
    EXPECT_TRUE(stamp8 == utcText(before) || stamp8 == utcText(after)) << stamp8;
}

// Rows give the product string, major version, track, expected LoadDate name and handler path.
// Track 0 goes by major version; track 20 with major 15 or 20 gives DC, track 30 with 15, 17 or 20
// gives that year, and track 10 gives Beta. Other pairs in the table, such as 12 with 20, 14 with
// 30 or 20 with 0, are refused.
INSTANTIATE_TEST_SUITE_P(
    Hosts, RegisterDefaultHandlerTest,
    ::testing::Values(HostCase{"Reader11", "Reader", 11, 0, u"Reader11", u"Acrobat Reader\\11.0\\"},
                      HostCase{"Acrobat9", "Exchange-Pro", 9, 0, u"Acrobat9", u"Adobe Acrobat\\9.0\\"},
                      // The product name must be exactly "Reader".
                      HostCase{"LowerCaseReader", "reader", 10, 0, u"Acrobat10", u"Adobe Acrobat\\10.0\\"},
                      HostCase{"AcrobatDC", "Exchange-Pro", 20, 20, u"AcrobatDC", u"Adobe Acrobat\\DC\\"},
                      HostCase{"ReaderDC", "Reader", 15, 20, u"ReaderDC", u"Acrobat Reader\\DC\\"},
                      HostCase{"Acrobat2015", "Exchange-Pro", 15, 30, u"Acrobat2015", u"Adobe Acrobat\\2015\\"},
                      HostCase{"Acrobat2017", "Exchange-Pro", 17, 30, u"Acrobat2017", u"Adobe Acrobat\\2017\\"},
                      HostCase{"Reader2020", "Reader", 20, 30, u"Reader2020", u"Acrobat Reader\\2020\\"},
                      HostCase{"Beta", "Exchange-Pro", 21, 10, u"AcrobatBeta", u"Adobe Acrobat\\Beta\\"},
                      HostCase{"Reader12", "Reader", 12, 20, u"", u""}, HostCase{"Reader13", "Reader", 13, 0, u"", u""},
                      HostCase{"Acrobat14", "Exchange-Pro", 14, 30, u"", u""},
                      HostCase{"Classic16", "Exchange-Pro", 16, 30, u"", u""},
                      HostCase{"UnknownTrack", "Reader", 20, 0, u"", u""}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(SettingsTest, RegisterDefaultHandlerNeedsTheInstallersValues) {
    // Nothing from the installer: false.
    EXPECT_FALSE(registerDefaultHandler("Reader", 11, 0));
    // Switched off: true, and nothing written.
    putNumber(HiveId::LocalMachine, kProductKey, u"UseAsDefaultHandler", 0);
    EXPECT_TRUE(registerDefaultHandler("Reader", 11, 0));
    // Switched on but no install date: false.
    putNumber(HiveId::LocalMachine, kProductKey, u"UseAsDefaultHandler", 1);
    EXPECT_FALSE(registerDefaultHandler("Reader", 11, 0));
    // None of the three calls created the user hive's file.
    EXPECT_FALSE(std::filesystem::exists(userHive()));
}

TEST_F(SettingsTest, RegisterDefaultHandlerOncePerInstallation) {
    const std::u16string handlers = u"Software\\Adobe\\Adobe Acrobat\\2017\\Security\\cHandlers";
    const std::u16string loadDates = u"Software\\Zarvena\\PDF\\LoadDate";
    putNumber(HiveId::LocalMachine, kProductKey, u"UseAsDefaultHandler", 1);
    putText(HiveId::LocalMachine, kProductKey, u"InstallDate", u"2024.03.01 10:00:00");
    // The first registration writes the handler values and a LoadDate stamp for this host.
    ASSERT_TRUE(registerDefaultHandler("Exchange-Pro", 17, 30));

    // Registered after the installation: true, and nothing is written again.
    Hive::open(HiveId::CurrentUser, Access::Write).deleteValue(handlers, u"aPrivKey");
    putText(HiveId::CurrentUser, loadDates, u"Acrobat2017", u"2024.03.01 10:00:00");  // equal counts as later
    EXPECT_TRUE(registerDefaultHandler("Exchange-Pro", 17, 30));
    // The stored load date is not earlier than the install date, so registration is skipped and
    // aPrivKey stays gone.
    EXPECT_FALSE(get(HiveId::CurrentUser, handlers, u"aPrivKey").has_value());
    EXPECT_EQ(registry::textOf(get(HiveId::CurrentUser, loadDates, u"Acrobat2017")->data), u"2024.03.01 10:00:00");

    // A newer installation (a longer text with the old one as prefix is newer too).
    putText(HiveId::LocalMachine, kProductKey, u"InstallDate", u"2024.03.01 10:00:00.5");
    // The install date now compares greater, so the handlers are written again and the stamp is
    // replaced.
    EXPECT_TRUE(registerDefaultHandler("Exchange-Pro", 17, 30));
    EXPECT_TRUE(get(HiveId::CurrentUser, handlers, u"aPrivKey").has_value());
    EXPECT_NE(registry::textOf(get(HiveId::CurrentUser, loadDates, u"Acrobat2017")->data), u"2024.03.01 10:00:00");
}

TEST_F(SettingsTest, RegisterDefaultHandlerFailsWhenTheUserHiveCannotBeWritten) {
    putNumber(HiveId::LocalMachine, kProductKey, u"UseAsDefaultHandler", 1);
    putText(HiveId::LocalMachine, kProductKey, u"InstallDate", kInstallDate);
    breakUserHive();
    // With the installer values present, the call gets as far as writing to the user hive and
    // reports the failed write as false.
    EXPECT_FALSE(registerDefaultHandler("Reader", 11, 0));
}

}  // namespace
}  // namespace zv::core
