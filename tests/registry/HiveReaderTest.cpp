#include "registry/HiveReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ChildProcess.h"
#include "TempHives.h"
#include "registry/Hive.h"
#include "registry/RegistryError.h"
#include "registry/ValueData.h"

// The kept reading connection must never answer from the past: other
// programs' writes, a replaced hive and a changed hive path all show at the
// next read.
namespace zv::registry {
namespace {

constexpr std::u16string_view kKey = u"Software\\Zarvena\\PDF";

void writeNumber(std::uint32_t number) {
    Hive::open(HiveId::CurrentUser, Access::Write).setValue(kKey, u"n", type::kDword, dwordData(number));
}

std::optional<std::uint32_t> readNumber() {
    for (const Value& value : readKeyValues(HiveId::CurrentUser, kKey))
        if (value.name == u"n") return dwordOf(value.data);
    return std::nullopt;
}

// readNumber, with a missing key read as no number.
std::optional<std::uint32_t> readNumberOrNone() {
    try {
        return readNumber();
    } catch (const RegistryError& e) {
        EXPECT_EQ(e.code(), error::kFileNotFound);
        return std::nullopt;
    }
}

class HiveReaderTest : public TempHives {};

TEST_F(HiveReaderTest, EveryReadSeesTheHiveAsItIsNow) {
    writeNumber(1);
    EXPECT_EQ(readNumber(), 1u);

    // Another program writes through its own connection.
    EXPECT_EQ(testproc::runInChild([] {
                  writeNumber(2);
                  return 0;
              }),
              0);
    EXPECT_EQ(readNumber(), 2u);

    // The hive removed and made again at the same path.
    std::filesystem::remove(userHive());
    std::filesystem::remove(userHive().string() + "-wal");
    std::filesystem::remove(userHive().string() + "-shm");
    writeNumber(3);
    EXPECT_EQ(readNumber(), 3u);

    // Another hive file named in the environment.
    const std::filesystem::path other = root() / "other" / "user.db";
    setEnv("ZVPDF_USER_HIVE", other.string());
    writeNumber(4);
    EXPECT_EQ(readNumber(), 4u);

    // No hive at all: not found, and nothing created.
    setEnv("ZVPDF_USER_HIVE", (root() / "none" / "user.db").string());
    try {
        readNumber();
        ADD_FAILURE() << "a missing hive was read";
    } catch (const RegistryError& e) {
        EXPECT_EQ(e.code(), error::kFileNotFound);
    }
    EXPECT_FALSE(std::filesystem::exists(root() / "none"));
}

TEST_F(HiveReaderTest, AMissingKeyIsNotFoundAndTheNextWriteIsSeen) {
    Hive::open(HiveId::CurrentUser, Access::Write).createKey(u"Software");
    try {
        readNumber();
        ADD_FAILURE() << "a missing key was read";
    } catch (const RegistryError& e) {
        EXPECT_EQ(e.code(), error::kFileNotFound);
    }
    writeNumber(7);
    EXPECT_EQ(readNumber(), 7u);
}

// The hive and its log last written a minute ago: old enough for the reader
// to keep its answers.
void settleHive(const std::filesystem::path& hive) {
    timespec old[2] = {};
    old[0].tv_sec = old[1].tv_sec = ::time(nullptr) - 60;
    for (const std::string& file : {hive.string(), hive.string() + "-wal"}) {
        if (std::filesystem::exists(file)) {
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0) << file;
        }
    }
}

TEST_F(HiveReaderTest, AnswersKeptForASettledHiveStillFollowEveryChange) {
    struct Case {
        const char* change;
        std::function<void()> apply;
        std::optional<std::uint32_t> expected;  // nullopt: the key is missing
    };
    const auto inChild = [](std::function<void()> body) {
        return [body] {
            EXPECT_EQ(testproc::runInChild([body] {
                          body();
                          return 0;
                      }),
                      0);
        };
    };
    // A writer that stays open: its commits land in the log alone.
    std::optional<Hive> openWriter;
    const std::vector<Case> cases = {
        {"a writer still open commits",
         [&openWriter] {
             openWriter.emplace(Hive::open(HiveId::CurrentUser, Access::Write));
             openWriter->setValue(kKey, u"n", type::kDword, dwordData(6));
         },
         6u},
        {"another program writes", inChild([] { writeNumber(2); }), 2u},
        {"another program removes the key",
         inChild([] { Hive::open(HiveId::CurrentUser, Access::Write).deleteKey(kKey); }), std::nullopt},
        {"this process writes", [] { writeNumber(3); }, 3u},
        {"the hive made again",
         [this] {
             for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(userHive().string() + suffix);
             writeNumber(4);
         },
         4u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        writeNumber(1);
        settleHive(userHive());
        EXPECT_EQ(readNumber(), 1u);
        EXPECT_EQ(readNumber(), 1u) << "the kept answer";
        c.apply();
        EXPECT_EQ(readNumberOrNone(), c.expected) << "just after the change";
        // And once the change is old enough to be kept.
        settleHive(userHive());
        EXPECT_EQ(readNumberOrNone(), c.expected) << "once settled";
        openWriter.reset();
    }
}

TEST_F(HiveReaderTest, AMissingKeyKeptForASettledHiveIsReadOnceWritten) {
    Hive::open(HiveId::CurrentUser, Access::Write).createKey(u"Software");
    settleHive(userHive());
    for (int read = 0; read < 2; ++read) {
        try {
            readNumber();
            ADD_FAILURE() << "a missing key was read";
        } catch (const RegistryError& e) {
            EXPECT_EQ(e.code(), error::kFileNotFound);
        }
    }
    EXPECT_EQ(testproc::runInChild([] {
                  writeNumber(5);
                  return 0;
              }),
              0);
    settleHive(userHive());
    EXPECT_EQ(readNumber(), 5u);
}

}  // namespace
}  // namespace zv::registry
