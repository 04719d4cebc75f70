// What stands where a hive should be but is no file: a named pipe (which
// would block SQLite's open forever), a device, a folder, a loop of links.
// Every open is refused at once, naming the file; each case runs in a child
// that is killed if it blocks.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "ChildProcess.h"
#include "TempHives.h"
#include "registry/Hive.h"
#include "registry/HiveReader.h"
#include "registry/RegistryError.h"
#include "registry/RegistryTypes.h"
#include "registry/ValueData.h"

using namespace zv::registry;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kKey = u"Software\\Zarvena\\PDF\\";

struct Plant {
    const char* label;
    std::function<void(const fs::path& hive)> make;
};

void PrintTo(const Plant& p, std::ostream* out) { *out << p.label; }

const Plant kPlants[] = {
    {"NamedPipe", [](const fs::path& hive) { ASSERT_EQ(mkfifo(hive.c_str(), 0600), 0); }},
    {"Device", [](const fs::path& hive) { fs::create_symlink("/dev/zero", hive); }},
    {"Folder", [](const fs::path& hive) { fs::create_directory(hive); }},
    {"SymlinkLoop",
     [](const fs::path& hive) {
         fs::create_symlink(hive.parent_path() / "other.db", hive);
         fs::create_symlink(hive, hive.parent_path() / "other.db");
     }},
};

class IrregularHive : public TempHives, public ::testing::WithParamInterface<Plant> {
protected:
    void SetUp() override {
        TempHives::SetUp();
        fs::create_directories(userHive().parent_path());
        GetParam().make(userHive());
    }

    // The code the operation fails with: kCantOpen is expected; -1 for no
    // failure; nullopt when it blocked or crashed.
    std::optional<std::int64_t> failureOf(const std::function<void()>& operation) {
        const fs::path hive = userHive();
        return testproc::startChild([&]() -> std::int64_t {
                   try {
                       operation();
                   } catch (const RegistryError& e) {
                       // The message names the file.
                       if (std::string(e.what()).find(hive.string()) == std::string::npos) return -2;
                       return e.code();
                   }
                   return -1;
               })
            ->waitAtMost(10s);
    }
};

TEST_P(IrregularHive, EveryOpenIsRefusedAtOnceNamingTheFile) {
    const std::int64_t cantOpen = error::kCantOpen;
    EXPECT_EQ(failureOf([] { Hive::open(HiveId::CurrentUser, Access::Read); }), cantOpen) << "reading";
    EXPECT_EQ(failureOf([] { Hive::open(HiveId::CurrentUser, Access::Write); }), cantOpen) << "writing";
    EXPECT_EQ(failureOf([] { readKeyValues(HiveId::CurrentUser, kKey); }), cantOpen) << "the product's reader";
    // Nothing was put in its place.
    struct stat info {};
    if (lstat(userHive().c_str(), &info) == 0) {
        EXPECT_FALSE(S_ISREG(info.st_mode));
    }
}

INSTANTIATE_TEST_SUITE_P(Plants, IrregularHive, ::testing::ValuesIn(kPlants),
                         [](const auto& param) { return std::string(param.param.label); });

// A link to a real hive is a hive: the refusal is about what the name ends
// at, not about links.
TEST_F(TempHives, ALinkToARealHiveIsFollowed) {
    const fs::path real = root() / "elsewhere.db";
    setEnv("ZVPDF_USER_HIVE", real.string());
    Hive::open(HiveId::CurrentUser, Access::Write).setValue(kKey, u"Language", type::kString, textData(u"EN"));
    fs::create_directories(userHive().parent_path());
    fs::create_symlink(real, userHive());
    setEnv("ZVPDF_USER_HIVE", userHive().string());
    EXPECT_EQ(textOf(Hive::open(HiveId::CurrentUser, Access::Read).value(kKey, u"Language").data), u"EN");
}

}  // namespace
