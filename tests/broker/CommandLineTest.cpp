// The broker's command line: what it reads, and how the program ends when
// the line or the host is wrong.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "BrokerTestSupport.h"
#include "broker/BrokerCommandLine.h"

using namespace brokertest;
using zv::broker::parseBrokerCommandLine;

namespace {

struct ParseCase {
    const char* name;
    std::u16string line;
    std::optional<std::u16string> channel;  // nullopt: the line is refused
    std::int32_t process = 0;
};

class CommandLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLine, Parses) {
    const auto parsed = parseBrokerCommandLine(GetParam().line);
    ASSERT_EQ(parsed.has_value(), GetParam().channel.has_value());
    if (!parsed) return;
    EXPECT_EQ(parsed->channel, *GetParam().channel);
    EXPECT_EQ(parsed->hostProcessId, GetParam().process);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLine,
    ::testing::Values(ParseCase{"QuotedProgramPath", u"\"/opt/Zarvena PDF/bin/zvpdfbroker\" --ipc=Chan42 --proc=4711",
                                u"Chan42", 4711},
                      ParseCase{"BlankInsideChannel", u"zvpdfbroker --ipc=my chan --proc=12", u"my chan", 12},
                      ParseCase{"DigitsThenLetters", u"zvpdfbroker --ipc=c --proc=4711abc", u"c", 4711},
                      ParseCase{"LettersFirst", u"zvpdfbroker --ipc=c --proc=abc", u"c", 0},
                      ParseCase{"LeadingBlanksAndSign", u"zvpdfbroker --ipc=c --proc=  -5", u"c", -5},
                      ParseCase{"OutOfRangeClamped", u"zvpdfbroker --ipc=c --proc=99999999999", u"c", 2147483647},
                      ParseCase{"ProcBeforeIpc", u"zvpdfbroker --proc=4711 --ipc=Chan42", std::nullopt},
                      ParseCase{"NoProc", u"zvpdfbroker --ipc=Chan42", std::nullopt},
                      ParseCase{"NoIpc", u"zvpdfbroker --proc=4711", std::nullopt},
                      ParseCase{"MarkerNeedsItsBlank", u"zvpdfbroker--ipc=c --proc=1", std::nullopt}),
    [](const testing::TestParamInfo<ParseCase>& testInfo) { return std::string(testInfo.param.name); });

// The real program ends at once with exit code 1.
class BrokerRefusesToStart : public ::testing::Test {
protected:
    int runToEnd(const std::vector<std::string>& args) {
        ChildProcess broker(args, sandbox_.dir() / "broker.err");
        const auto code = broker.waitExit(30s);
        EXPECT_TRUE(code.has_value()) << "the broker kept running";
        return code.value_or(-1);
    }
    Sandbox sandbox_;
};

TEST_F(BrokerRefusesToStart, ForEachWrongLineOrHost) {
    const std::string self = std::to_string(::getpid());
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);

    const std::vector<std::vector<std::string>> lines = {
        {brokerProgram().string(), "--proc=" + self, "--ipc=c1"},  // markers in the wrong order
        {brokerProgram().string(), "--ipc=c2"},                    // no host
        brokerArgs("c3", "abc"),                                   // pid text starting with a letter: 0
        brokerArgs("c4", std::to_string(gone)),                    // a host that is gone
        brokerArgs("../c5", self),                                 // a name that leaves the folder
        brokerArgs("", self),                                      // no name
    };
    for (const auto& line : lines) EXPECT_EQ(runToEnd(line), 1) << line.back();
}

// Binding an existing path fails: a second broker for a channel cannot start.
TEST_F(BrokerRefusesToStart, SecondBrokerForAChannel) {
    HostProcess host;
    ChildProcess first(brokerArgs("taken", std::to_string(host.pid())), sandbox_.dir() / "first.err");
    const fs::path socket = sandbox_.dir() / "run" / "zarvena" / "taken";
    for (int i = 0; i < 500 && !fs::exists(socket); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(socket));
    EXPECT_EQ(runToEnd(brokerArgs("taken", std::to_string(host.pid()))), 1);
    EXPECT_TRUE(fs::exists(socket));  // the first broker's socket is left alone
    host.end();
    EXPECT_EQ(first.waitExit(30s), 0);
    EXPECT_FALSE(fs::exists(socket));
}

// A pid text of digits followed by letters names the process of the digits.
TEST_F(BrokerRefusesToStart, DigitsFollowedByLettersWaitForThatHost) {
    HostProcess host;
    ChildProcess broker(brokerArgs("digits", std::to_string(host.pid()) + "abc"), sandbox_.dir() / "broker.err");
    // Its socket shows the broker found the host and waits for it; a slow
    // start must not meet a host already gone.
    const fs::path socket = sandbox_.dir() / "run" / "zarvena" / "digits";
    for (int i = 0; i < 3000 && !fs::exists(socket) && !broker.waitExit(0ms); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(socket));
    EXPECT_FALSE(broker.waitExit(300ms).has_value());
    host.end();
    EXPECT_EQ(broker.waitExit(30s), 0);
}

}  // namespace
