/*
 * Runs the built zvreg program as a child process and checks its exit status, stdout and stderr.
 * The program uses the test's hive files, and Hive reads back what it wrote, so the program and
 * the library must agree on the stored format. The exit status is 0 on success, 1 when a value is
 * missing and 2 for a bad command line. Every bad command line must also leave the user hive
 * uncreated.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ChildProcess.h"
#include "TempHives.h"
#include "registry/Hive.h"
#include "registry/ValueData.h"

// zvreg as administrators and the installer run it: the real program.
namespace zv::registry {
namespace {

class ZvregTest : public TempHives {
protected:
    testproc::ProgramResult zvreg(const std::vector<std::string>& args) {
        return testproc::runProgram(programFolder() / "zvreg", args, root());
    }

    // ZVPDF_TEST_BIN_DIR names the built programs' folder; the test binary
    // is built into the same folder, which serves when it is not set.
    static std::filesystem::path programFolder() {
        if (const char* binDir = std::getenv("ZVPDF_TEST_BIN_DIR"); binDir != nullptr && *binDir != '\0') return binDir;
        // /proc/self/exe is the running test binary's path on Linux.
        return std::filesystem::read_symlink("/proc/self/exe").parent_path();
    }
};

TEST_F(ZvregTest, SetGetListAndDelete) {
    const std::string key = "Software\\Zarvena\\PDF";
    // One value of each type spelling; dword accepts hex input, and the last entry creates a
    // subkey.
    const std::vector<std::vector<std::string>> sets = {
        {"set", key, "Language", "sz", "RU"},
        {"set", key, "SignatureSize", "dword", "0x11170"},
        {"set", key, "LogoPath", "expand_sz", "/home/пользователь/logo.jpg"},
        {"set", key, "Cert", "binary", "3082ff00"},
        {"set", key + "\\LoadDate", "Reader11", "sz", "2024.01.02 03:04:05"},
    };
    for (const auto& args : sets) {
        const auto result = zvreg(args);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
    }

    auto result = zvreg({"get", key, "SignatureSize"});
    EXPECT_EQ(result.exitStatus, 0);
    // 0x11170 is 70000, and get prints a dword in decimal.
    EXPECT_EQ(result.out, "70000\n");
    // --user names the default hive explicitly, and a trailing separator names the same key.
    result = zvreg({"--user", "get", key + "\\", "LogoPath"});
    EXPECT_EQ(result.out, "/home/пользователь/logo.jpg\n");

    result = zvreg({"list", key});
    EXPECT_EQ(result.exitStatus, 0);
    // Subkeys come first with a trailing backslash, then the values in creation order with
    // tab-separated fields; binary data prints as lowercase hex.
    EXPECT_EQ(result.out,
              "LoadDate\\\n"
              "Language\tsz\tRU\n"
              "SignatureSize\tdword\t70000\n"
              "LogoPath\texpand_sz\t/home/пользователь/logo.jpg\n"
              "Cert\tbinary\t3082ff00\n");

    // What zvreg wrote is what the library reads: UTF-16 with its terminator.
    const Hive hive = Hive::open(HiveId::CurrentUser, Access::Read);
    EXPECT_EQ(hive.value(u"Software\\Zarvena\\PDF", u"Language"), (Value{u"Language", type::kString, textData(u"RU")}));

    EXPECT_EQ(zvreg({"delete", key, "Language"}).exitStatus, 0);
    result = zvreg({"get", key, "Language"});
    // A missing value exits with 1 and says "not found" on stderr.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("not found"), std::string::npos) << result.err;

    // Delete with no value name removes the key and its subkeys, so Software then lists nothing.
    EXPECT_EQ(zvreg({"delete", "Software\\Zarvena"}).exitStatus, 0);
    result = zvreg({"list", "Software"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
}

TEST_F(ZvregTest, MachineOptionWritesTheMachineHive) {
    ASSERT_EQ(zvreg({"--machine", "set", "Software\\Zarvena\\PDF", "UseAsDefaultHandler", "dword", "1"}).exitStatus, 0);
    const Hive hive = Hive::open(HiveId::LocalMachine, Access::Read);
    EXPECT_EQ(dwordOf(hive.value(u"Software\\Zarvena\\PDF", u"UseAsDefaultHandler").data), 1u);
    // --machine writes only the machine hive; the user hive file is never created.
    EXPECT_FALSE(std::filesystem::exists(userHive()));
}

TEST_F(ZvregTest, BadCommandLinesFailWithoutTouchingTheHive) {
    // Covers an unknown type, a dword past 4294967295, negative and trailing-junk numbers,
    // odd-length and non-hex binary, missing data, a name that is not UTF-8, conflicting or
    // unknown options, an unknown command and wrong argument counts.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"set", "K", "N", "qword", "1"},
        {"set", "K", "N", "dword", "4294967296"},
        {"set", "K", "N", "dword", "-1"},
        {"set", "K", "N", "dword", "12abc"},
        {"set", "K", "N", "binary", "abc"},
        {"set", "K", "N", "binary", "zz"},
        {"set", "K", "N", "sz"},
        {"set", "K", "\xff\xfe", "sz", "x"},
        {"--machine", "--user", "list", "K"},
        {"--verbose", "list", "K"},
        {"frobnicate", "K"},
        {"get", "K"},
        {"delete", "K", "N", "extra"},
    };
    for (const auto& args : bad) {
        const auto result = zvreg(args);
        std::string line;
        // Quotes every argument, so a failure message shows empty arguments too.
        for (const auto& arg : args) line += "'" + arg + "' ";
        EXPECT_EQ(result.exitStatus, 2) << line;
        EXPECT_NE(result.err.find("zvreg: "), std::string::npos) << line;
    }
    EXPECT_FALSE(std::filesystem::exists(userHive()));

    const auto help = zvreg({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    // rfind from position 0 checks that stdout begins with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: zvreg", 0), 0u);
}

}  // namespace
}  // namespace zv::registry
