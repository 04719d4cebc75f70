// The installer's step that writes the installation record, run as
// `cmake --install` runs it, against a private machine hive.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "common/InstallerIds.h"
#include "registry/Hive.h"
#include "registry/ValueData.h"

namespace fs = std::filesystem;
using namespace zv::common;

namespace {

// Each test gets a fresh install prefix under the temp directory, laid out with bin and
// lib/zarvena like an installation, and a machine hive file kept inside that prefix.
class InstallRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zvrecord-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the name of the folder
        // it created.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        prefix_ = pattern;
        fs::create_directories(prefix_ / "bin");
        // The installed zvreg; a link keeps it next to its libraries.
        fs::create_symlink(fs::path(std::getenv("ZVPDF_TEST_BIN_DIR")) / "zvreg", prefix_ / "bin" / "zvreg");
        // The installed record script takes its paths from the folder it lies in.
        fs::create_directories(prefix_ / "lib/zarvena");
        fs::create_symlink(ZV_TEST_RECORD_SCRIPT, prefix_ / "lib/zarvena/zvpdf-install-record");
        ::setenv("ZVPDF_MACHINE_HIVE", (prefix_ / "machine.db").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(prefix_, ignored);
    }

    // Runs the install step; its output.
    std::string install(const std::string& environment) {
        const fs::path log = prefix_ / "install.log";
        // The environment part (an env command or VAR= assignment) goes before cmake so that the
        // script sees it; stdout and stderr both go to the log, which is then read back whole.
        const std::string command = environment + " " + ZV_TEST_CMAKE + " -DCMAKE_INSTALL_PREFIX=" + prefix_.string() +
                                    " -DZV_LIBDIR=lib/zarvena -P " + ZV_TEST_SOURCE_DIR +
                                    "/cmake/ZvInstallRecord.cmake >" + log.string() + " 2>&1";
        // A nonzero exit fails the test, but the log is still returned for the caller's own
        // checks.
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Opens the machine hive afresh, read-only, so the value read is what the script wrote.
    static std::u16string text(std::u16string_view key, std::u16string_view name) {
        const auto hive = zv::registry::Hive::open(zv::registry::HiveId::LocalMachine, zv::registry::Access::Read);
        return zv::registry::textOf(hive.value(key, name).data);
    }

    fs::path prefix_;
};

TEST_F(InstallRecordTest, WritesTheRecordAsRoot) {
    // The install below runs with DESTDIR removed, so an inherited staging folder cannot make the
    // script skip the hive.
    if (::geteuid() != 0) GTEST_SKIP() << "the record is written only by root";
    install("env -u DESTDIR");
    const std::u16string recordKey = std::u16string(kInstallerKey) + std::u16string(kProductCode);
    // Each component value holds the full path of its library under the prefix's lib/zarvena.
    EXPECT_EQ(text(recordKey, kCoreComponent), (prefix_ / "lib/zarvena/libzvpdfcore.so").u16string());
    EXPECT_EQ(text(recordKey, kUiComponent), (prefix_ / "lib/zarvena/libzvpdfui.so").u16string());
    EXPECT_EQ(text(recordKey, u"Version"), u"" ZV_TEST_VERSION);

    const auto hive = zv::registry::Hive::open(zv::registry::HiveId::LocalMachine, zv::registry::Access::Read);
    // Besides the record, the product key gets UseAsDefaultHandler as DWORD 1 and an InstallDate
    // text.
    EXPECT_EQ(zv::registry::dwordOf(hive.value(u"Software\\Zarvena\\PDF", u"UseAsDefaultHandler").data), 1u);
    // The UTF-16 text is narrowed through fs::path for the regex, which wants YYYY.MM.DD hh:mm:ss.
    const std::string date(fs::path(text(u"Software\\Zarvena\\PDF", u"InstallDate")).string());
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2})"))) << date;
}

TEST_F(InstallRecordTest, StagedInstallLeavesTheHiveAlone) {
    // With DESTDIR set, the script reports that the record was not written and creates no hive
    // file.
    const std::string output = install("DESTDIR=/tmp/stage");
    EXPECT_NE(output.find("not written"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(prefix_ / "machine.db"));
}

}  // namespace
