// The installation path lookup over the record in the machine hive, and the
// binding that uses it, with stand-in libraries in two folders.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/InstallMessage.h"
#include "common/InstallPath.h"
#include "common/InstallerIds.h"
#include "common/LazyLibrary.h"
#include "registry/Hive.h"
#include "registry/ValueData.h"

using namespace zv::common;
namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = ZV_TEST_FIXTURES;
const fs::path kInstalled = kFixtures / "installed";

using TagFn = const char* (*)();

// A private machine hive, and the lookup's messages counted instead of shown.
class InstallPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zvcommon-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ::setenv("ZVPDF_MACHINE_HIVE", (dir_ / "machine.db").c_str(), 1);
        ::unsetenv(kInstallDirVariable);
        previous_ = setInstallMessageSink([this](std::string_view caption, std::string_view text) {
            messages_.push_back(std::string(caption) + "|" + std::string(text));
        });
    }
    void TearDown() override {
        setInstallMessageSink(previous_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void record(std::u16string_view component, const fs::path& keyFile) {
        auto hive = zv::registry::Hive::open(zv::registry::HiveId::LocalMachine, zv::registry::Access::Write);
        hive.setValue(std::u16string(kInstallerKey) + std::u16string(kProductCode), component,
                      zv::registry::type::kString, zv::registry::textData(keyFile.u16string()));
    }
    static std::string tagOf(const std::string& module) {
        LazyLibrary library(module);
        return library.function<TagFn>("zvTestLibraryTag")();
    }

    fs::path dir_;
    std::vector<std::string> messages_;
    InstallMessageSink previous_;
};

TEST_F(InstallPathTest, RecordedPathsAreAnswered) {
    record(kCoreComponent, kInstalled / "libzvpdfcore.so");
    record(kUiComponent, kInstalled / "libzvpdfui.so");
    struct Case {
        const char* module;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{
             {"libzvpdfcore.so", (kInstalled / "libzvpdfcore.so").string()},
             {"libzvpdfui.so", (kInstalled / "libzvpdfui.so").string()},
             {nullptr, kInstalled.string() + "/"},
             {"", kInstalled.string() + "/"},
             {"LIBZVPDFCORE.SO", ""},  // exact names only
             {"libzvlib.so", ""},
         })
        EXPECT_EQ(GetInstallPath(c.module), c.expected) << (c.module != nullptr ? c.module : "null");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(InstallPathTest, NoRecordGivesTheMessageAndNoBinding) {
    EXPECT_EQ(GetInstallPath("libzvpdfcore.so"), "");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "Zarvena PDF|Error occured while trying to get Zarvena PDF installation path.\n"
              "May be Zarvena PDF was not correctly installed.");
    // A name the lookup does not know is answered without asking.
    EXPECT_EQ(GetInstallPath("libzvlib.so"), "");
    EXPECT_EQ(messages_.size(), 1u);

    // Not found by the record, nor by the normal search, nor in a folder: the
    // binding fails where it is used, and the message came with each lookup.
    messages_.clear();
    LazyLibrary ui("libzvpdfui.so");
    EXPECT_THROW(ui.address("zvTestLibraryTag"), BindError);
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_THROW(ui.handle(), BindError);  // tried again, fails again
    EXPECT_EQ(messages_.size(), 4u);
}

TEST_F(InstallPathTest, RecordOfAMissingFileIsNoInstallation) {
    record(kCoreComponent, kInstalled / "gone" / "libzvpdfcore.so");
    EXPECT_EQ(GetInstallPath(nullptr), "");
    EXPECT_EQ(messages_.size(), 1u);
}

// The recorded copy is bound, although another of the same name is on the
// normal search path.
TEST_F(InstallPathTest, LibraryOfTheSameNameElsewhereIsIgnored) {
    record(kCoreComponent, kInstalled / "libzvpdfcore.so");
    EXPECT_EQ(tagOf("libzvpdfcore.so"), "installed");
    LazyLibrary core("libzvpdfcore.so");
    EXPECT_THROW(core.address("noSuchSymbol"), BindError);
    // The other copy was there for the normal search to find.
    void* other = ::dlopen("libzvpdfcore.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(reinterpret_cast<TagFn>(::dlsym(other, "zvTestLibraryTag"))(), "elsewhere");
}

// Another letter case is another name: the normal search first, then the
// installation folder.
TEST_F(InstallPathTest, OtherLetterCaseTakesTheNormalSearchFirst) {
    record(kCoreComponent, kInstalled / "libzvpdfcore.so");
    EXPECT_EQ(tagOf("LIBZVPDFCORE.SO"), "elsewhere-upper");
    EXPECT_EQ(tagOf("Libzvpdfcore.so"), "installed-mixed");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(InstallPathTest, ConfiguredFolderStandsForTheRecord) {
    ::setenv(kInstallDirVariable, kInstalled.c_str(), 1);
    EXPECT_EQ(GetInstallPath("libzvpdfui.so"), (kInstalled / "libzvpdfui.so").string());
    EXPECT_EQ(GetInstallPath(nullptr), kInstalled.string() + "/");
    EXPECT_EQ(tagOf("libzvpdfcore.so"), "installed");
    ::unsetenv(kInstallDirVariable);
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
