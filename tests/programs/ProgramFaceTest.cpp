// Each program as a user first meets it: --help and --version answer on
// standard output with status 0, with no display, no PDF host installed and
// an empty machine hive.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "util/ProgramRun.h"

namespace {

using utiltest::ProgramResult;

// One row of the table: which program runs with which arguments, and what it must print. A
// non-empty versionOf makes the test compare the whole output exactly and never look at mentions,
// so version rows leave mentions empty.
struct Invocation {
    const char* name;  // the test's name
    // Placed first in the argument vector, ahead of arguments, when the fixture runs it.
    const char* program;
    std::vector<std::string> arguments;
    // Empty on help rows. Otherwise the whole output must be this name, then " (Zarvena PDF) ",
    // then ZV_VERSION and one newline, e.g. "zvpdfutil verify (Zarvena PDF) " followed by the
    // version for the row that runs "v -V".
    std::string versionOf;              // --version: the name the line must begin with
    // Each entry must occur somewhere in standard output as a substring, in any order; an empty
    // list leaves only the status and standard error checks.
    std::vector<std::string> mentions;  // --help: what the text must show
};

// What every help text tells besides its commands and options.
const std::vector<std::string> kEveryHelp = {"Exit status"};

// Takes the list by value and appends kEveryHelp, so help({"Usage: zvreg"}) yields {"Usage:
// zvreg", "Exit status"}; the sign and verify help rows are built without it and so do not require
// that text.
std::vector<std::string> help(std::vector<std::string> mentions) {
    mentions.insert(mentions.end(), kEveryHelp.begin(), kEveryHelp.end());
    return mentions;
}

// Each row becomes one test instance named after its name field, so names must stay unique and use
// only letters, digits and underscores.
const Invocation kInvocations[] = {
    {"UtilVersion", ZV_UTIL_PROGRAM, {"--version"}, "zvpdfutil", {}},
    {"UtilShortVersion", ZV_UTIL_PROGRAM, {"-V"}, "zvpdfutil", {}},
    {"UtilSignVersion", ZV_UTIL_PROGRAM, {"sign", "--version"}, "zvpdfutil sign", {}},
    {"UtilVerifyVersion", ZV_UTIL_PROGRAM, {"v", "-V"}, "zvpdfutil verify", {}},
    {"UtilHelp",
     ZV_UTIL_PROGRAM,
     {"--help"},
     "",
     help({"Usage: zvpdfutil", "sign", "verify", "--errorcode", "--time", "ZVPDF_PIN", "ZVPDF_TSP_USER",
           "ZVPDF_TSP_PASSWORD", "ZVPDF_NETWORK_TIMEOUT", "ZVPDF_INSTALL_DIR", "libzvpdfhost.so", "ZarvenaPDF.so",
           "ZVPDF_MACHINE_HIVE", "ZVPDF_USER_HIVE", "ZVPDF_STORE", "XDG_STATE_HOME"})},
    {"UtilSignHelp",
     ZV_UTIL_PROGRAM,
     {"sign", "--help"},
     "",
     {"Usage: zvpdfutil sign", "--cades", "--cades-format", "--url", "only with -C", "ZVPDF_PIN"}},
    {"UtilVerifyHelp",
     ZV_UTIL_PROGRAM,
     {"verify", "--help"},
     "",
     {"Usage: zvpdfutil verify", "--req-cades", "only with -C"}},
    {"StoreVersion", ZV_STORE_PROGRAM, {"--version"}, "zvpdfstore", {}},
    {"StoreHelp",
     ZV_STORE_PROGRAM,
     {"--help"},
     "",
     help({"Usage: zvpdfstore", "import", "list", "remove", "trust", "protect-key", "--version", "ZVPDF_STORE",
           "XDG_DATA_HOME"})},
    {"RegVersion", ZV_REG_PROGRAM, {"--version"}, "zvreg", {}},
    {"RegHelp",
     ZV_REG_PROGRAM,
     {"--help"},
     "",
     help({"Usage: zvreg", "get KEY", "set KEY", "delete KEY", "list KEY", "--machine", "--user", "--version",
           "ZVPDF_USER_HIVE", "ZVPDF_MACHINE_HIVE", "XDG_CONFIG_HOME"})},
    {"HostVersion", ZV_HOST_PROGRAM, {"--version"}, "zvpdfhost", {}},
    {"HostHelp",
     ZV_HOST_PROGRAM,
     {"--help"},
     "",
     help({"usage: zvpdfhost",
           "sign FILE",
           "validate FILE",
           "sign-ui FILE",
           "show FILE",
           "--cert",
           "--cert-hex",
           "--pin",
           "--tsp",
           "--cades",
           "--appearance",
           "--certify",
           "--lock",
           "--require-cert",
           "--require-t",
           "--require-xlong",
           "--require-certified",
           "--page",
           "--rect",
           "--field",
           "--plugins",
           "--product",
           "--major",
           "--track",
           "--protected",
           "--language",
           "--window",
           "--version",
           "ZVPDF_PLUGIN_DIR",
           "WINDOWID"})},
    {"BrokerVersion", ZV_BROKER_PROGRAM, {"--version"}, "zvpdfbroker", {}},
    {"BrokerHelp",
     ZV_BROKER_PROGRAM,
     {"--help"},
     "",
     help({"Usage: zvpdfbroker", "--ipc=", "--proc=", "--version", "XDG_RUNTIME_DIR", "ZVPDF_DEBUG",
           "ZVPDF_INSTALL_DIR"})},
    {"WizardVersion", ZV_WIZARD_PROGRAM, {"--version"}, "zvpdfwizard", {}},
    {"WizardHelp",
     ZV_WIZARD_PROGRAM,
     {"--help"},
     "",
     help({"Usage: zvpdfwizard", "--version", "libzvpdfhost.so", "ZVPDF_INSTALL_DIR", "ZVPDF_USER_HIVE", "ZVPDF_STORE",
           "DISPLAY"})},
    // Qt's own options before ours do not hide them.
    {"WizardHelpAfterQtOption", ZV_WIZARD_PROGRAM, {"-platform", "xcb", "-h"}, "", help({"Usage: zvpdfwizard"})},
    {"ViewerVersion", ZV_VIEWER_PROGRAM, {"--version"}, "zvpdfviewer", {}},
    {"ViewerHelp",
     ZV_VIEWER_PROGRAM,
     {"--help"},
     "",
     help({"Usage: zvpdfviewer", "--protected", "FILE", "--version", "ZVPDF_PLUGIN_DIR", "ZVPDF_INSTALL_DIR",
           "ZVPDF_USER_HIVE", "DISPLAY"})},
    {"ViewerVersionAfterFile", ZV_VIEWER_PROGRAM, {"missing.pdf", "--version"}, "zvpdfviewer", {}},
};

class ProgramFace : public ::testing::TestWithParam<Invocation> {
protected:
    // Runs the row's program under an environment pointing at an empty install folder and a
    // machine hive path, with every display variable removed.
    ProgramResult run(const Invocation& c) {
        // The install folder must exist, but empty; the machine hive path beside it is not created
        // here.
        std::filesystem::create_directories(scratch_ / "empty");
        // The program comes first, and the row's arguments follow in order.
        std::vector<std::string> argv{c.program};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Nothing installed and nothing to show a window on.
        return utiltest::runProgram(argv, {{"ZVPDF_INSTALL_DIR", (scratch_ / "empty").string()},
                                           {"ZVPDF_MACHINE_HIVE", (scratch_ / "machine.db").string()},
                                           {"DISPLAY", std::nullopt},
                                           {"WAYLAND_DISPLAY", std::nullopt},
                                           {"QT_QPA_PLATFORM", std::nullopt}});
    }

    // Scratch directory holding the empty install folder and the machine hive path; it lives as
    // long as the fixture, one per test instance.
    testsupport::ScratchDir scratch_{"zvface"};
};

TEST_P(ProgramFace, AnswersOnStandardOutputWithStatusZero) {
    const Invocation& c = GetParam();
    const ProgramResult r = run(c);
    // On a nonzero status both captured outputs are printed, to show what the program said.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Standard error must be empty for help and version alike, so any warning about the missing
    // display or host fails the row.
    EXPECT_EQ(r.err, "");
    // Version rows return after the exact comparison, so their mentions are never checked.
    if (!c.versionOf.empty()) {
        EXPECT_EQ(r.out, c.versionOf + " (Zarvena PDF) " + ZV_VERSION + "\n");
        return;
    }
    // Each missing mention fails on its own, reported with its text.
    for (const std::string& mention : c.mentions) EXPECT_NE(r.out.find(mention), std::string::npos) << mention;
}

// The generator takes each instance's name from its row, e.g.
// Programs/ProgramFace.AnswersOnStandardOutputWithStatusZero/UtilHelp.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramFace, ::testing::ValuesIn(kInvocations),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
