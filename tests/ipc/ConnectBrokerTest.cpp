// ConnectBroker's start-up of the broker and its bounded wait for the socket,
// against forked stand-ins for the broker.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "WireTestSupport.h"
#include "ipc/ChannelPath.h"
#include "ipc/MessageEncoder.h"
#include "ipc/MessageIds.h"
#include "ipc/MessageReceiver.h"
#include "ipc/SocketChannel.h"
#include "ipc/client/BrokerConnector.h"
#include "ipc/client/CoreProxy.h"

using namespace zv::ipc;
using wiretest::CaseName;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Listens at `path` and answers GetSignatureSize until the client leaves.
[[noreturn]] void serveSignatureSize(const fs::path& path) {
    // Runs in the forked child. It exits with 10 if the folder cannot be prepared and 11 if bind
    // or listen fails. It then serves the single accepted client, answering every request with id
    // + 1 and the number 51200. When the receiver returns it unlinks the socket and exits 0. _exit
    // keeps the child from running the parent's exit handlers.
    std::string reason;
    if (!ChannelPath::prepareFolder(path.parent_path(), &reason)) ::_exit(10);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one unit short of sun_path, and the zero-initialised address keeps the path
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listening, 1) != 0)
        ::_exit(11);
    SocketChannel channel{Zarvena::UniqueFd(::accept(listening, nullptr, nullptr))};
    MessageReceiver receiver(channel);
    receiver.receive([&](Message& request) {
        const Argument size = Argument::number(51200);
        sendMessage(channel, request.id + 1, std::span(&size, 1));
        return IpcOk;
    });
    ::unlink(path.c_str());
    ::_exit(0);
}

// The host's sandbox table, starting a forked stand-in for the broker.
class ForkingTable final : public SandboxTable {
public:
    using Body = std::function<void(const fs::path& socketPath)>;

    // canStartBroker answers `allowed`. startBroker forks a child that runs `body` on the socket
    // path derived from the channel name, then exits 0 if `body` returns.
    ForkingTable(Body body, bool allowed = true) : body_(std::move(body)), allowed_(allowed) {}
    ~ForkingTable() override {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }

    bool canStartBroker() override {
        ++selector1;
        return allowed_;
    }
    pid_t startBroker(std::u16string_view fileName, std::span<char16_t, kChannelNameUnits> channel) override {
        ++selector2;
        fileName_ = fileName;
        // The counter is shared across all instances, so every channel name in this process is
        // distinct, such as connect-4242-1 and then connect-4242-2.
        static int counter = 0;
        const std::string name = "connect-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        std::copy(name.begin(), name.end(), channel.begin());
        // The name plus its terminator must fit in kChannelNameUnits.
        channel[name.size()] = u'\0';
        const fs::path path = ChannelPath::folder() / name;
        child_ = ::fork();
        if (child_ == 0) {
            body_(path);
            ::_exit(0);
        }
        return child_;
    }

    // The child's end: its exit code, or 128 + signal.
    int reap() {
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Counts of canStartBroker and startBroker calls, used to prove that the connector asks only
    // once.
    int selector1 = 0;
    int selector2 = 0;
    std::u16string fileName_;

private:
    Body body_;
    bool allowed_;
    pid_t child_ = 0;
};

class ConnectBrokerTest : public ::testing::Test {
protected:
    // A runtime folder of this test's own: tests may run side by side.
    void SetUp() override {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        ASSERT_NE(runtime, nullptr);
        runtime_ = fs::path(runtime) / ("t" + std::to_string(::getpid()));
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        saved_ = runtime;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::setenv("ZVPDF_DEBUG", "1", 1);
    }
    // Owner permissions are restored on the inner folder before removal, and errors are ignored so
    // a partly built tree is still cleared.
    void TearDown() override {
        ::unsetenv("ZVPDF_DEBUG");
        ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        std::error_code ignored;
        fs::permissions(runtime_ / "zarvena", fs::perms::owner_all, ignored);
        fs::remove_all(runtime_, ignored);
    }

    fs::path runtime_;
    std::string saved_;
};

// A refusal is remembered: the second connect asks nothing, no broker is started, and there is no
// client.
TEST_F(ConnectBrokerTest, RefusedOnceAnsweredForEver) {
    ForkingTable table([](const fs::path&) {}, false);
    BrokerConnector connector;
    EXPECT_FALSE(connector.connect(table, u"zvpdfbroker"));
    EXPECT_FALSE(connector.connect(table, u"zvpdfbroker"));
    EXPECT_EQ(table.selector1, 1);
    EXPECT_EQ(table.selector2, 0);
    EXPECT_EQ(connector.client(), nullptr);
}

// The child listens only after 300 ms, so connect must wait for the socket. The second connect
// reuses the connection, which keeps startBroker at one call. A real round trip then returns the
// child's 51200.
TEST_F(ConnectBrokerTest, WaitsForALateSocket) {
    ForkingTable table([](const fs::path& path) {
        std::this_thread::sleep_for(300ms);
        serveSignatureSize(path);
    });
    BrokerConnector connector;
    ASSERT_TRUE(connector.connect(table, u"zvpdfbroker"));
    EXPECT_EQ(table.fileName_, u"zvpdfbroker");
    EXPECT_TRUE(connector.connect(table, u"zvpdfbroker"));
    EXPECT_EQ(table.selector2, 1);

    CoreProxy proxy(*connector.client());
    std::uint32_t size = 0;
    EXPECT_TRUE(proxy.GetSignatureSize(&size));
    EXPECT_EQ(size, 51200u);
}

// The broker's fate ends the wait: gone at once, or not there in time (then
// it is ended), or its folder is open to others.
struct FailureCase {
    // Used by CaseName for the instance name.
    const char* name;
    std::function<void(const fs::path&)> body;
    int brokerEnd;  // exit code, or 128 + signal
    // The bound given to BrokerConnector.
    std::chrono::milliseconds wait;
};

class ConnectFailure : public ConnectBrokerTest, public ::testing::WithParamInterface<FailureCase> {};

// Every case must fail the connect, print the failure line, and leave the child ended as brokerEnd
// says.
TEST_P(ConnectFailure, GivesUpAndEndsTheBroker) {
    ForkingTable table(GetParam().body);
    BrokerConnector connector(GetParam().wait);
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(connector.connect(table, u"zvpdfbroker"));
    // Not a speed check: the cases with a long wait must stop early, or they
    // would take all of it; the short one runs its wait out by design.
    if (GetParam().wait >= 30s) {
        EXPECT_LT(std::chrono::steady_clock::now() - start, GetParam().wait);
    }
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("!! SandboxPI IPC Client connection Failed"));
    EXPECT_EQ(table.reap(), GetParam().brokerEnd);
}

// BrokerExitsAtOnce ends with 3 and the wait stops early. SocketNeverAppears runs out its 600 ms
// and ends in SIGTERM, giving 143. FolderOpenToOthers makes the folder 0700 and then 0755; the
// connector stops before 30 s and the child ends in SIGTERM.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFailure,
    ::testing::Values(FailureCase{"BrokerExitsAtOnce", [](const fs::path&) { ::_exit(3); }, 3, 30s},
                      FailureCase{"SocketNeverAppears", [](const fs::path&) { ::pause(); }, 128 + SIGTERM, 600ms},
                      FailureCase{"FolderOpenToOthers",
                                  [](const fs::path& path) {
                                      ::mkdir(path.parent_path().c_str(), 0700);
                                      ::chmod(path.parent_path().c_str(), 0755);
                                      ::pause();
                                  },
                                  128 + SIGTERM, 30s}),
    CaseName());

}  // namespace
