#include "registry/HiveReader.h"

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace zv::registry
